// The result of a run at a glance: the main window's status panel names the files written, the
// number of lines and the Debit and Credit totals, and marks an entry that does not balance or a
// file that was not saved; the module's own message boxes stay as they are.
#include "support/FileCompare.h"
#include "support/FileSizeLimit.h"
#include "support/ModuleHost.h"
#include "support/ModuleTest.h"
#include "support/TestDatabase.h"
#include "support/TestEnv.h"

#include "vcl/Label.h"
#include "veltra/FrmFormaProcesos.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

struct RunSummary : testenv::WorkedExampleWindow {
    void SetUp() override {
        LoadWorkedExample();
        form = qobject_cast<veltra::TFrmFormaProcesos*>(host.MainForm());
        ASSERT_NE(form, nullptr);
    }
    veltra::TFrmFormaProcesos* form = nullptr;
};

TEST_F(RunSummary, FilesLinesTotalsAndTheMarkOfAnEntryThatDoesNotBalance) {
    struct Row {
        const char* name;
        int report;
        const char* file;
        QStringList summary;
        bool alert;
        const char* message; // the module's closing message, unchanged
    };
    const Row rows[] = {
        {"Nómina: the worked example balances",
         0,
         "enero.csv",
         {"Archivos: ENCABEZADO_enero.csv, enero.csv",
          "2 líneas · Débito 2500000 · Crédito 2500000 · cuadra"},
         false,
         "Interfaz Nómina generada exitosamente"},
        {"Terceros: the prototype's one credit movement does not",
         1,
         "terceros.csv",
         {"Archivos: ENCABEZADO_terceros.csv, terceros.csv",
          "1 línea · Débito 777 · Crédito 0 · NO CUADRA"},
         true,
         "Interfaz Terceros generada exitosamente"},
        {"Registro de Terceros: the partners registered",
         5,
         "terceros-sap.csv",
         {"Archivo: terceros-sap.csv", "1 tercero registrado de 1 empleado contratado"},
         false,
         "Registro de terceros SAP creado exitosamente"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const int boxesBefore = int(host.Dialogs().Boxes().size());
        host.ChooseReport(r.report);
        host.Type("EdtFecInic", "01/01/2024");
        host.Type("EdtFecFina", "31/01/2024");
        if (r.report <= 1) {
            host.Type("EdtCodProt", "5");
            host.OpenPreview();
        }
        host.Accept(Out(QString::fromUtf8(r.file)));
        ASSERT_TRUE(host.Dialogs().ErrorTexts().isEmpty())
            << host.Dialogs().ErrorTexts().join('\n').toStdString();

        EXPECT_EQ(form->Resultado(), r.summary);
        EXPECT_EQ(form->ResultadoConAlerta(), r.alert);
        auto* label = host.Find<vcl::TLabel>("LblResultado");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->parentWidget(), form->PnlStatus);
        EXPECT_EQ(label->FontColor(), r.alert ? vcl::clRed : vcl::clGreen);
        EXPECT_EQ(label->Hint(), r.summary.join('\n') + "\nCarpeta: " + dir->path());

        const auto boxes = host.Dialogs().Boxes().mid(boxesBefore);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].Text, QString::fromUtf8(r.message));
        EXPECT_EQ(boxes[0].Caption, "Interfaz Contable Brivanta - SAP");
    }
}

TEST_F(RunSummary, AFileThatWasNotSavedIsMarked) {
    // The disk fills while the lines are written: neither file of the pair is saved.
    host.ChooseReport(0);
    host.Type("EdtFecInic", "01/01/2024");
    host.Type("EdtFecFina", "31/01/2024");
    host.Type("EdtCodProt", "5");
    host.OpenPreview();
    {
        testenv::FileSizeLimit full(300);
        host.Accept(Out("enero.csv"));
    }
    ASSERT_EQ(host.Dialogs().ErrorTexts().size(), 1);
    EXPECT_EQ(form->Resultado(), (QStringList{"Ningún archivo escrito",
                                              "El proceso terminó con error; enero.csv no se "
                                              "guardó"}));
    EXPECT_TRUE(form->ResultadoConAlerta());

    // Nothing hired in the range: no file, and nothing to look into either.
    host.ChooseReport(5);
    host.Type("EdtFecInic", "01/02/2024");
    host.Type("EdtFecFina", "29/02/2024");
    host.Accept(Out("febrero.csv"));
    EXPECT_EQ(form->Resultado(),
              (QStringList{"Ningún archivo escrito",
                           "Ningún empleado contratado entre las fechas; febrero.csv no se "
                           "escribió"}));
    EXPECT_FALSE(form->ResultadoConAlerta());
}

} // namespace
