// The main window as a person uses it: default dates, key filters, date pickers, report types,
// the prototype, the company, the record count, validation, and the ways a run can end.
#include "support/FileCompare.h"
#include "support/FileSizeLimit.h"
#include "support/ItemHook.h"
#include "support/ModuleHost.h"
#include "support/ModuleTest.h"
#include "support/TestDatabase.h"
#include "support/TestEnv.h"

#include "rtl/Convert.h"
#include "rtl/DateTime.h"
#include "vcl/Application.h"
#include "vcl/ComboBox.h"
#include "vcl/DBGrid.h"
#include "vcl/Edit.h"
#include "vcl/Label.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class MainWindowTest : public testenv::WorkedExampleWindow {
protected:
    void TearDown() override { rtl::ResetClock(); }

    vcl::TEdit* Edit(const char* name) { return host.Find<vcl::TEdit>(QString::fromLatin1(name)); }
    QString Text(const char* name) { return Edit(name)->Text(); }
    QString Label(const char* name) {
        return host.Find<vcl::TLabel>(QString::fromLatin1(name))->Caption();
    }
    bool Enabled(const char* name) {
        return host.Find<QWidget>(QString::fromLatin1(name))->isEnabled();
    }
    int PreviewRows() {
        return host.Find<vcl::TDBGrid>(QStringLiteral("DBGrid1"))->model()->rowCount();
    }
    void January(int report) {
        host.ChooseReport(report);
        host.Type("EdtFecInic", "01/01/2024");
        host.Type("EdtFecFina", "31/01/2024");
        if (report == 0 || report == 1)
            host.Type("EdtCodProt", "5");
    }
    void PinToday(int y, int m, int d) {
        const rtl::TDateTime today = rtl::EncodeDate(y, m, d) + rtl::EncodeTime(10, 30, 0, 0);
        rtl::SetClock([today] { return today; });
    }
};

TEST_F(MainWindowTest, DefaultDatesAreTheMonthOfToday) {
    struct Case {
        int y, m, d;
        const char* first;
        const char* last;
    };
    for (const Case& c : {Case{2024, 2, 10, "01/02/2024", "29/02/2024"},
                          Case{2024, 12, 31, "01/12/2024", "31/12/2024"},
                          Case{2023, 2, 28, "01/02/2023", "28/02/2023"}}) {
        PinToday(c.y, c.m, c.d);
        LoadWorkedExample();
        EXPECT_EQ(Text("EdtFecInic"), c.first);
        EXPECT_EQ(Text("EdtFecFina"), c.last);
        host.Unload();
    }
}

TEST_F(MainWindowTest, KeyFiltersAndExitChecks) {
    LoadWorkedExample();
    host.Type("EdtFecInic", "1a5/0b1/2024");
    EXPECT_EQ(Text("EdtFecInic"), "15/01/2024"); // letters dropped silently
    host.Type("EdtFecFina", "3x/01/2024");
    EXPECT_EQ(Text("EdtFecFina"), "3x/01/2024"); // the end date has no filter...
    host.LeaveFocus();
    EXPECT_EQ(Errors(), QStringList{"Formato de fecha final inválido..."}); // ...but its exit check
    EXPECT_TRUE(Edit("EdtFecFina")->hasFocus());
    EXPECT_EQ(Text("EdtFecFina"), "3x/01/2024"); // left as typed

    host.ChooseReport(0);
    host.Type("EdtCodProt", "5a");
    EXPECT_EQ(Text("EdtCodProt"), "5");
}

TEST_F(MainWindowTest, DatePickersFallBackToToday) {
    PinToday(2024, 6, 15);
    LoadWorkedExample();
    host.Type("EdtFecInic", "99/99");
    host.Dialogs().QueueDateCancel();
    QTest::mouseClick(host.Find<QWidget>("VlFecInic"), Qt::LeftButton);
    EXPECT_EQ(Text("EdtFecInic"), "15/06/2024"); // primed with today, the calendar cancelled
    EXPECT_EQ(host.Dialogs().DateRequests().value(0), rtl::EncodeDate(2024, 6, 15));

    host.Dialogs().QueueDate(rtl::EncodeDate(2024, 3, 5));
    QTest::mouseClick(host.Find<QWidget>("VlFecFina"), Qt::LeftButton);
    EXPECT_EQ(Text("EdtFecFina"), "05/03/2024");
    EXPECT_EQ(host.Dialogs().DateRequests().value(1), rtl::EncodeDate(2024, 6, 30));
}

TEST_F(MainWindowTest, ReportTypeStates) {
    LoadWorkedExample();
    host.Type("EdtFecInic", "01/01/2024");
    host.Type("EdtFecFina", "31/01/2024");
    constexpr vcl::TColor grey = 15329769;
    struct State {
        int report; // -1: as the form opens
        bool codeEditable;
        bool lookup;
        bool qbe;
    };
    for (const State& s :
         {State{-1, false, false, true}, State{0, true, true, true}, State{1, true, true, true},
          State{2, false, false, true}, State{3, false, false, true}, State{4, false, false, true},
          State{5, false, false, false}}) {
        if (s.report >= 0) {
            if (s.report != 5) {
                host.OpenPreview();
                ASSERT_EQ(PreviewRows(), 4) << s.report;
            }
            host.ChooseReport(s.report);
        }
        EXPECT_EQ(!Edit("EdtCodProt")->ReadOnly(), s.codeEditable) << s.report;
        EXPECT_EQ(Edit("EdtCodProt")->Color(), s.codeEditable ? vcl::clWindow : grey) << s.report;
        EXPECT_EQ(Enabled("VPFieldCodProt"), s.lookup) << s.report;
        EXPECT_EQ(Enabled("VLDBQbe1"), s.qbe) << s.report;
        EXPECT_EQ(PreviewRows(), 0) << s.report; // every change closes the preview
        EXPECT_EQ(Label("LblNroRegistros"),
                  s.report < 0 ? "Nro. Registros: 0" : "Nro. Registros: 4")
            << s.report; // closing the preview leaves the count
    }
    // "Terceros" after "Nómina" clears the code and the name although both use a prototype.
    host.ChooseReport(0);
    host.Type("EdtCodProt", "5");
    EXPECT_EQ(Text("EdtNomProt"), "TERCEROS DE NOMINA");
    host.ChooseReport(1);
    EXPECT_EQ(Text("EdtCodProt"), "");
    EXPECT_EQ(Text("EdtNomProt"), "");
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
}

TEST_F(MainWindowTest, PrototypeNameFollowsTheCode) {
    LoadWorkedExample();
    host.ChooseReport(0);
    struct Case {
        const char* typed;
        const char* name;
    };
    // A code past 16 bits is a plain integer that names no prototype: no name, no error.
    for (const Case& c : {Case{"5", "TERCEROS DE NOMINA"}, Case{"55", ""}, Case{"32768", ""},
                          Case{"40000", ""}, Case{"", ""}}) {
        host.Type("EdtCodProt", c.typed);
        EXPECT_EQ(Text("EdtNomProt"), c.name) << c.typed;
    }
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(u'\n').toStdString();
    // Pasted text that is no integer: the conversion error, and no name.
    for (const char* pasted : {"12a", "99999999999"}) {
        Edit("EdtCodProt")->SetText("5");
        ASSERT_EQ(Text("EdtNomProt"), "TERCEROS DE NOMINA");
        Edit("EdtCodProt")->selectAll();
        Edit("EdtCodProt")->insert(QString::fromLatin1(pasted));
        EXPECT_EQ(Text("EdtNomProt"), "") << pasted;
        EXPECT_EQ(Errors().value(Errors().size() - 1),
                  QStringLiteral("'%1' no es un valor entero válido").arg(pasted));
    }
    // The run then finds no prototype.
    host.Type("EdtFecInic", "01/01/2024");
    host.Type("EdtFecFina", "31/01/2024");
    host.OpenPreview();
    host.Dialogs().QueueSaveCancel();
    host.Find<QAbstractButton>("BitBtnAcepta")->click();
    EXPECT_EQ(Errors().last(), "No ha seleccionado ningún prototipo para validar los Terceros...");
}

TEST_F(MainWindowTest, CompanyChangeReloadsProcessNamesOnly) {
    LoadWorkedExample();
    January(0);
    host.OpenPreview();
    auto* companies = host.Find<vcl::TComboBox>("cmbEmpresa");
    ASSERT_NE(companies, nullptr);
    companies->SetItemIndex(1);
    companies->Change(); // as the person's pick raises it
    EXPECT_EQ(vcl::Application().Tag(), 2);
    // The code, the name and the preview stay as they were.
    EXPECT_EQ(Text("EdtCodProt"), "5");
    EXPECT_EQ(Text("EdtNomProt"), "TERCEROS DE NOMINA");
    EXPECT_EQ(PreviewRows(), 4);
}

TEST_F(MainWindowTest, ValidationMessagesInOrder) {
    LoadWorkedExample();
    struct Case {
        const char* name;
        int report;
        const char* from;
        const char* to;
        bool preview;
        const char* code;
        const char* message;
        const char* focus; // empty: the focus is not moved
    };
    const Case cases[] = {
        {"bad start", 0, "99/99/2024", "31/01/2024", true, "5",
         "Debe seleccionar una fecha de inicio válida...", "EdtFecInic"},
        {"bad end", 0, "01/01/2024", "", true, "5", "Debe seleccionar una fecha final válida...",
         "EdtFecFina"},
        {"start after end", 0, "01/02/2024", "31/01/2024", true, "5",
         "La fecha inicial no puede ser mayor a la fecha final", ""},
        {"no preview", 2, "01/01/2024", "31/01/2024", false, "",
         "No ha seleccionado ningún registro para procesar...", ""},
        {"no prototype", 0, "01/01/2024", "31/01/2024", true, "",
         "No ha seleccionado ningún prototipo para validar los Terceros...", "EdtCodProt"},
    };
    for (const Case& c : cases) {
        host.ChooseReport(c.report);
        if (c.preview)
            host.OpenPreview();
        Edit("EdtCodProt")->SetText(QString::fromLatin1(c.code));
        Edit("EdtFecInic")->SetText(QString::fromLatin1(c.from));
        Edit("EdtFecFina")->SetText(QString::fromLatin1(c.to));
        auto* accept = host.Find<QAbstractButton>("BitBtnAcepta");
        accept->setFocus();
        accept->click();
        EXPECT_EQ(Errors().last(), QString::fromUtf8(c.message)) << c.name;
        if (*c.focus)
            EXPECT_TRUE(host.Find<QWidget>(QString::fromLatin1(c.focus))->hasFocus()) << c.name;
        else
            EXPECT_TRUE(accept->hasFocus()) << c.name;
        host.ChooseReport(c.report == 0 ? 2 : 0); // the next case starts from a closed preview
    }
    EXPECT_TRUE(host.Dialogs().SaveRequests().isEmpty()); // no run started
}

TEST_F(MainWindowTest, EmptyResultAndCancelledSave) {
    LoadWorkedExample();
    January(2); // no "Parafiscales" movements in January
    host.OpenPreview();
    host.Find<QAbstractButton>("BitBtnAcepta")->click();
    EXPECT_EQ(Errors(), QStringList{"ERROR: No hay registros de movimientos contables que cumplan "
                                    "con los parámetros (Tipo de contabilización y/o conceptos "
                                    "dentro del prototipo)"});
    EXPECT_TRUE(host.Dialogs().SaveRequests().isEmpty());

    host.ChooseReport(0);
    host.Type("EdtCodProt", "5");
    host.OpenPreview();
    host.Accept(QString()); // cancelled
    EXPECT_EQ(host.Dialogs().SaveRequests().size(), 1);
    EXPECT_TRUE(QDir(dir->path()).entryList({"*.csv"}).isEmpty());
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_EQ(Errors().size(), 1);
}

TEST_F(MainWindowTest, StopDuringAnItem) {
    LoadWorkedExample();
    const QByteArray old = "contenido anterior\r\n";
    testenv::WriteFile(Out("enero.csv"), old);
    for (int k : {1, 2}) { // the first and the last of two items
        January(0);
        host.OpenPreview();
        testenv::AtItem stop(k, testenv::ClickStop);
        host.Accept(Out("enero.csv"));
        EXPECT_TRUE(stop.Done()) << k;
        EXPECT_EQ(testenv::ReadFile(Out("enero.csv")), old) << k;      // not saved
        EXPECT_FALSE(QFile::exists(Out("ENCABEZADO_enero.csv"))) << k; // nor its header
        EXPECT_EQ(Messages().last(), "Interfaz Nómina detenida: no se guardó ningún archivo") << k;
        EXPECT_EQ(Label("LblNroRegistros"), "Nro. Registros: 0") << k;
        EXPECT_TRUE(Enabled("BitBtnAcepta")) << k; // ready for the next run
    }
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
}

// The progress window is not modal: what the person can reach during a run must not change what
// the run reads. A company picked as item 2 begins would give the other company's process names.
TEST_F(MainWindowTest, NothingThePersonTouchesChangesARun) {
    // Five "Parafiscales" lines of company 1's process 1, which company 2 names otherwise.
    QString parafiscales;
    for (int i = 1; i <= 5; ++i)
        parafiscales +=
            QStringLiteral("INSERT INTO NM_NCMOV (COD_EMPR, COD_CONT, FEC_PROC, COD_IPRO, "
                           "COD_CONC, COD_CUEN, TIP_CONT, VAL_TRAN, NAT_TRAN, COD_TERC, COD_TREL, "
                           "CCO_RELA, CAM_RELA) VALUES (1, 4, '2024-01-31 00:00:00', 1, 300, "
                           "'2370050%1', 'A', 1000, 'C', 860007336, '860007336', '', 'APORTE');\n")
                .arg(i);
    LoadWorkedExample(parafiscales);
    January(2);
    host.OpenPreview();
    const char* controls[] = {"cmbEmpresa", "RdgTipRepo",  "EdtFecInic", "EdtFecFina",
                              "VlFecInic",  "VlFecFina",   "EdtCodProt", "VPFieldCodProt",
                              "VLDBQbe1",   "BitBtnAcepta"};
    auto enabledNow = [&] {
        QStringList enabled;
        for (const char* name : controls)
            if (Enabled(name))
                enabled << QString::fromLatin1(name);
        return enabled;
    };
    const QStringList before = enabledNow(); // all but the prototype's lookup for this report
    ASSERT_TRUE(before.contains("cmbEmpresa"));
    QStringList enabledMidRun;
    auto* companies = host.Find<vcl::TComboBox>("cmbEmpresa");
    testenv::AtItem change(2, [&](QWidget&) {
        enabledMidRun = enabledNow();
        // The person's pick of the other company, by the mouse and by the keyboard.
        QTest::mouseClick(companies, Qt::LeftButton);
        QTest::keyClick(companies, Qt::Key_Down);
    });
    host.Accept(Out("enero.csv"));
    ASSERT_TRUE(change.Done());
    EXPECT_EQ(enabledMidRun, QStringList());
    EXPECT_EQ(vcl::Application().Tag(), 1);
    EXPECT_EQ(companies->ItemIndex(), 0);
    const QString lines = QString::fromLatin1(testenv::ReadFile(Out("enero.csv")));
    EXPECT_EQ(lines.count("LIQUIDACION MENSUAL"), 5) << lines.toStdString();
    EXPECT_FALSE(lines.contains("OTRA EMPRESA")) << lines.toStdString();
    // The run over, the controls are as they were.
    EXPECT_EQ(enabledNow(), before);
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
}

TEST_F(MainWindowTest, ServerErrorMidRunSavesNothing) {
    LoadWorkedExample();
    const QByteArray old = "contenido anterior\r\n";
    testenv::WriteFile(Out("enero.csv"), old);
    January(0);
    host.OpenPreview();
    testdb::SqliteExec(database, "DROP TABLE NM_NCMCO"); // the account-key lookup now fails
    host.Accept(Out("enero.csv"));
    ASSERT_EQ(Errors().size(), 1);
    EXPECT_TRUE(Errors()[0].contains("NM_NCMCO")) << Errors()[0].toStdString();
    EXPECT_TRUE(Messages().isEmpty()); // no success reported
    EXPECT_EQ(testenv::ReadFile(Out("enero.csv")), old);
    EXPECT_EQ(Label("LblNroRegistros"), "Nro. Registros: 0"); // the closing steps ran
    EXPECT_TRUE(Enabled("BitBtnAcepta"));
    EXPECT_TRUE(Enabled("cmbEmpresa"));
}

TEST_F(MainWindowTest, FailedSaveKeepsTheOldFile) {
    LoadWorkedExample();
    const QByteArray old = "contenido anterior\r\n";
    testenv::WriteFile(Out("enero.csv"), old);
    testenv::WriteFile(Out("ENCABEZADO_enero.csv"), old);
    January(0);
    host.OpenPreview();
    {
        testenv::FileSizeLimit full(300); // the disk fills while the lines are written
        host.Accept(Out("enero.csv"));
    }
    ASSERT_EQ(Errors().size(), 1);
    EXPECT_TRUE(Errors()[0].startsWith("No se puede crear el archivo \"" + Out("enero.csv") + "\""))
        << Errors()[0].toStdString();
    EXPECT_EQ(testenv::ReadFile(Out("enero.csv")), old);
    EXPECT_EQ(testenv::ReadFile(Out("ENCABEZADO_enero.csv")), old);
    EXPECT_TRUE(Messages().isEmpty());
    // The finished window stays for the person to close, with its exit button enabled.
    QWidget* progress = testenv::ModuleHost::FindTopLevel<QWidget>("FrmInfoP50");
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_TRUE(progress->findChild<QWidget*>("BSalir")->isEnabled());
    // It says that the run did not end well: the cause, counted, and no "PROCESO TERMINADO".
    auto caption = [progress](const char* name) {
        return progress->findChild<vcl::TLabel*>(QString::fromLatin1(name))->Caption();
    };
    EXPECT_EQ(caption("LMensajeDelProceso"), QStringLiteral("NO SE GUARDÓ EL ARCHIVO"));
    EXPECT_EQ(caption("LUltimoError"), Errors()[0]);
    EXPECT_EQ(caption("LNumeroDeErroresProducidos"), QStringLiteral("1"));

    // A parent that is a regular file is refused before the run: nothing is written.
    testenv::WriteFile(Out("plano"), "x");
    host.Accept(Out("plano/enero.csv")); // the preview is still open after the failed save
    ASSERT_EQ(Errors().size(), 2);
    EXPECT_TRUE(Errors()[1].contains("plano/enero.csv")) << Errors()[1].toStdString();
    EXPECT_EQ(testenv::ReadFile(Out("plano")), "x");
    EXPECT_TRUE(Messages().isEmpty());
}

} // namespace
