// Whole runs through the module's entry points, as a person drives the main window, on SQLite and
// on the test command's PostgreSQL server; the written files against committed references.
#include "support/Backends.h"
#include "support/FileCompare.h"
#include "support/ModuleHost.h"
#include "support/ModuleTest.h"
#include "support/TestDatabase.h"
#include "support/TestEnv.h"
#include "vcl/Label.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <optional>

namespace {

using testdb::Backend;
using testdb::BackendName;
using testdb::Backends;

// There is no SetUp that loads data: each test calls LoadWith first, because the tests use
// different fixtures, and host has no module before that.
class RunTest : public testenv::ModuleTest {
protected:
    void LoadWith(const QString& fixture, int company = 1) {
        LoadModule(testenv::ReadText(testenv::ReferencePath(fixture)), company);
    }
    QString Label(const char* name) {
        auto* label = host.Find<vcl::TLabel>(QString::fromLatin1(name));
        // A missing label gives a text that no caption check expects, so the test fails with a
        // readable message and not on a null pointer.
        return label ? label->Caption() : QStringLiteral("<no label>");
    }
};

TEST_P(RunTest, NominaWorkedExample) {
    LoadWith("worked_examples.sql");
    host.ChooseReport(0);
    host.Type("EdtFecInic", "01/01/2024");
    host.Type("EdtFecFina", "31/01/2024");
    host.Type("EdtCodProt", "5");
    // Typing the prototype's code is enough to have its name looked up and shown beside it.
    EXPECT_EQ(host.Find<QLineEdit>("EdtNomProt")->text(), "TERCEROS DE NOMINA");
    host.OpenPreview();
    EXPECT_EQ(Label("LblNroRegistros"), "Nro. Registros: 4"); // company 1's four movements
    host.Accept(Out("enero.csv"));

    ASSERT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
    EXPECT_EQ(Messages(), QStringList{"Interfaz Nómina generada exitosamente"});
    // value(0) returns an empty box when none was shown, so the check fails without reading past
    // the end of the list.
    EXPECT_EQ(host.Dialogs().MessageBoxes().value(0).Caption, "Interfaz Contable Brivanta - SAP");
    EXPECT_TRUE(testenv::SameBytes(Out("enero.csv"), "worked_lines.csv"));
    EXPECT_TRUE(testenv::SameBytes(Out("ENCABEZADO_enero.csv"), "worked_header.csv"));
    // Once the files are written the preview is emptied, and the label counts 0 again.
    EXPECT_EQ(Label("LblNroRegistros"), "Nro. Registros: 0");
}

TEST_P(RunTest, TercerosKeepsOnlyThePrototypesConcepts) {
    LoadWith("worked_examples.sql");
    host.ChooseReport(1);
    host.Type("EdtFecInic", "01/01/2024");
    host.Type("EdtFecFina", "31/01/2024");
    host.Type("EdtCodProt", "5");
    host.OpenPreview();
    host.Accept(Out("terceros.csv"));
    ASSERT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
    const QStringList lines = testenv::ReadText(Out("terceros.csv")).split("\r\n");
    ASSERT_EQ(lines.size(), 4); // two column rows, one line, the empty text after the last CR LF
    // The third party 900123456 appears in ShortName and U_InfoCo01, and ContraAccount is empty
    // between the two commas after the line number. The amount 777 stands under Debit with 0 under
    // Credit.
    EXPECT_EQ(lines[2], "1,1,,23809501,777,0,900123456,,900123456,INTERFAZ LIQUIDACION MENSUAL");
    EXPECT_EQ(Messages(), QStringList{"Interfaz Terceros generada exitosamente"});
}

TEST_P(RunTest, PartnerWorkedExample) {
    LoadWith("worked_examples.sql");
    host.ChooseReport(5);
    host.Type("EdtFecInic", "01/01/2024");
    // No preview is opened for the partner report; the two dates are all it needs before
    // accepting.
    host.Type("EdtFecFina", "31/01/2024");
    host.Accept(Out("terceros-sap.csv"));
    ASSERT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
    EXPECT_TRUE(testenv::SameBytes(Out("terceros-sap.csv"), "worked_partners.csv"));
    EXPECT_EQ(Messages(), QStringList{"Registro de terceros SAP creado exitosamente"});
}

// Every report type with its accounting type and prototype rule, on one fixture.
TEST_P(RunTest, EveryReportTypeKeepsItsMovements) {
    LoadWith("coverage.sql");
    struct Case {
        const char* name;
        int report;
        // Empty where no prototype is typed for the report.
        const char* prototype;
        QList<testenv::ModuleHost::Condition> conditions;
        const char* lines;  // reference of the lines file
        const char* header; // reference of the header file
        const char* message;
    };
    // Prototype 7 lists concepts and prototype 8 lists none, and the two reports read them in
    // opposite ways. Nómina leaves the listed concepts out, so with 8 it keeps all its movements.
    // Terceros keeps only the listed ones, so with 8 it finds nothing, which the run after the
    // loop checks.
    const Case cases[] = {
        {"nomina leaves the prototype's concepts out",
         0,
         "7",
         {},
         "cov_nomina_lines.csv",
         "cov_header_liquidacion.csv",
         "Interfaz Nómina generada exitosamente"},
        {"nomina with a prototype without concepts keeps every N",
         0,
         "8",
         {},
         "cov_nomina_empty_proto_lines.csv",
         "cov_header_liquidacion.csv",
         "Interfaz Nómina generada exitosamente"},
        {"query-by-example condition carried over",
         0,
         "7",
         {{"COD_CUEN", "Empieza por", "5105"}},
         "cov_nomina_filtered_lines.csv",
         "cov_header_liquidacion.csv",
         "Interfaz Nómina generada exitosamente"},
        {"terceros keeps the prototype's concepts",
         1,
         "7",
         {},
         "cov_terceros_lines.csv",
         "cov_header_liquidacion.csv",
         "Interfaz Terceros generada exitosamente"},
        {"parafiscales",
         2,
         "",
         {},
         "cov_parafiscales_lines.csv",
         "cov_header_prima.csv",
         "Interfaz Parafiscales generada exitosamente"},
        {"seguridad social, no process name",
         3,
         "",
         {},
         "cov_seguridad_lines.csv",
         "cov_header_sin_proceso.csv",
         "Interfaz Seguridad Social generada exitosamente"},
        {"provisiones, key 99",
         4,
         "",
         {},
         "cov_provisiones_lines.csv",
         "cov_header_liquidacion.csv",
         "Interfaz Provisiones generada exitosamente"},
    };
    // Numbers the output files from 1 and also locates each run's message. The module is loaded
    // once, so messages pile up across the cases: run1.csv goes with message 0, run2.csv with
    // message 1. A case that showed no message, or two, would shift the ones after it.
    int run = 0;
    for (const Case& c : cases) {
        const QString file = Out(QStringLiteral("run%1.csv").arg(++run));
        host.ChooseReport(c.report);
        // February 2024 has 29 days, so the range covers the whole month.
        host.Type("EdtFecInic", "01/02/2024");
        host.Type("EdtFecFina", "29/02/2024");
        if (*c.prototype)
            host.Type("EdtCodProt", QString::fromLatin1(c.prototype));
        host.OpenPreview(c.conditions);
        host.Accept(file);
        // Ends the test at the first error, since the later cases share the same module and
        // message list.
        ASSERT_TRUE(Errors().isEmpty()) << c.name << ": " << Errors().join('\n').toStdString();
        EXPECT_EQ(Messages().value(run - 1), QString::fromUtf8(c.message)) << c.name;
        EXPECT_TRUE(testenv::SameBytes(file, QString::fromLatin1(c.lines))) << c.name;
        EXPECT_TRUE(testenv::SameBytes(Out(QStringLiteral("ENCABEZADO_run%1.csv").arg(run)),
                                       QString::fromLatin1(c.header)))
            << c.name;
    }
    // "Terceros" with a prototype that lists no concepts finds nothing.
    host.ChooseReport(1);
    host.Type("EdtFecInic", "01/02/2024");
    host.Type("EdtFecFina", "29/02/2024");
    host.Type("EdtCodProt", "8");
    host.OpenPreview();
    host.Accept(Out("vacio.csv"));
    // The loop left no errors behind, so the first entry belongs to this run. value(0) is an empty
    // text if nothing was reported, and the check then fails.
    EXPECT_TRUE(Errors().value(0).startsWith("ERROR: No hay registros de movimientos contables"));
    // A run without movements must not leave an empty file behind.
    EXPECT_FALSE(QFile::exists(Out("vacio.csv")));
}

// With no report type chosen the preview can still be opened and run: every accounting type,
// type O reading INTERFAZ NOMINA, and a closing message that names no type.
TEST_P(RunTest, NoReportTypeKeepsEveryAccountingType) {
    LoadWith("coverage.sql");
    // ChooseReport is left out on purpose: the test needs the state in which the window starts
    // after loading.
    host.Type("EdtFecInic", "01/02/2024");
    host.Type("EdtFecFina", "29/02/2024");
    host.OpenPreview();
    host.Accept(Out("todo.csv"));
    ASSERT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
    EXPECT_TRUE(testenv::SameBytes(Out("todo.csv"), "cov_sin_tipo_lines.csv"));
    // Only the existence of the header file is checked here; the lines file is compared byte by
    // byte.
    EXPECT_TRUE(QFile::exists(Out("ENCABEZADO_todo.csv")));
    EXPECT_EQ(Messages(), QStringList{"Interfaz generada exitosamente"});
}

TEST_P(RunTest, PartnerRowsOnlyForOneContract) {
    LoadWith("coverage.sql");
    host.ChooseReport(5);
    host.Type("EdtFecInic", "01/02/2024");
    host.Type("EdtFecFina", "29/02/2024");
    host.Accept(Out("terceros.csv"));
    ASSERT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
    EXPECT_TRUE(testenv::SameBytes(Out("terceros.csv"), "cov_partners.csv"));

    // A range without hires: no file, the message all the same.
    host.Type("EdtFecInic", "01/01/2030");
    host.Type("EdtFecFina", "31/01/2030");
    host.Accept(Out("nadie.csv"));
    EXPECT_FALSE(QFile::exists(Out("nadie.csv")));
    // Two equal messages, one for each run: the list holds both, and the second came although no
    // file was written.
    EXPECT_EQ(Messages(), (QStringList{"Registro de terceros SAP creado exitosamente",
                                       "Registro de terceros SAP creado exitosamente"}));
}

// Runs each test of the suite once for each backend that Backends() returns, with BackendName
// supplying the suffix that tells the runs apart.
INSTANTIATE_TEST_SUITE_P(Backends, RunTest, testing::ValuesIn(Backends()), BackendName);

} // namespace
