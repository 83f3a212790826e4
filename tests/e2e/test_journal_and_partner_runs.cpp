// Whole runs through the module's entry points, as a person drives the main window, on SQLite and
// on the test command's PostgreSQL server; the written files against committed references.
#include "support/FileCompare.h"
#include "support/ModuleHost.h"
#include "support/TestDatabase.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <optional>

namespace {

enum class Backend { Sqlite, Postgres };

std::vector<Backend> Backends() {
    std::vector<Backend> b{Backend::Sqlite};
    if (testdb::PgAvailable())
        b.push_back(Backend::Postgres);
    return b;
}

QString ReadText(const QString& path) { return QString::fromUtf8(testenv::ReadFile(path)); }

class RunTest : public testing::TestWithParam<Backend> {
protected:
    void LoadWith(const QString& fixture, int company = 1) {
        const QString sql = ReadText(testenv::ReferencePath(fixture));
        dir = testenv::NewTempDir();
        if (GetParam() == Backend::Postgres) {
            pg.emplace(testdb::PostgresFromSchema(sql));
            session = testenv::PgSession(*pg, company);
        } else {
            session = testenv::SqliteSession(testdb::SqliteFromSchema(dir->path(), sql), company);
        }
        host.Load(session);
        ASSERT_NE(host.MainForm(), nullptr);
        host.ShowMainForm();
    }
    QString Out(const QString& name) const { return QDir(dir->path()).filePath(name); }
    QStringList Messages() {
        QStringList texts;
        for (const auto& box : host.Dialogs().MessageBoxes())
            texts << box.Text;
        return texts;
    }
    QStringList Errors() { return host.Dialogs().ErrorTexts(); }
    QString Label(const char* name) {
        auto* label = host.Find<QLabel>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<no label>");
    }

    testenv::ModuleHost host;
    testenv::Session session;
    std::unique_ptr<QTemporaryDir> dir;
    std::optional<testdb::PgDatabase> pg;
};

TEST_P(RunTest, NominaWorkedExample) {
    LoadWith("worked_examples.sql");
    host.ChooseReport(0);
    host.Type("EdtFecInic", "01/01/2024");
    host.Type("EdtFecFina", "31/01/2024");
    host.Type("EdtCodProt", "5");
    EXPECT_EQ(host.Find<QLineEdit>("EdtNomProt")->text(), "TERCEROS DE NOMINA");
    host.OpenPreview();
    EXPECT_EQ(Label("LblNroRegistros"), "Nro. Registros: 4"); // company 1's four movements
    host.Accept(Out("enero.csv"));

    ASSERT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
    EXPECT_EQ(Messages(), QStringList{"Interfaz Nómina generada exitosamente"});
    EXPECT_EQ(host.Dialogs().MessageBoxes().value(0).Caption, "Interfaz Contable Brivanta - SAP");
    EXPECT_TRUE(testenv::SameJournalLines(Out("enero.csv"), "worked_lines.csv"));
    EXPECT_TRUE(testenv::SameBytes(Out("ENCABEZADO_enero.csv"), "worked_header.csv"));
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
    const QStringList lines = ReadText(Out("terceros.csv")).split("\r\n");
    ASSERT_EQ(lines.size(), 4); // two column rows, one line, the empty text after the last CR LF
    EXPECT_EQ(lines[2], "1,1,,23809501,777,0,900123456,,900123456,INTERFAZ LIQUIDACION MENSUAL");
    EXPECT_EQ(Messages(), QStringList{"Interfaz Terceros generada exitosamente"});
}

TEST_P(RunTest, PartnerWorkedExample) {
    LoadWith("worked_examples.sql");
    host.ChooseReport(5);
    host.Type("EdtFecInic", "01/01/2024");
    host.Type("EdtFecFina", "31/01/2024");
    host.Accept(Out("terceros-sap.csv"));
    ASSERT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
    EXPECT_TRUE(testenv::SameBytes(Out("terceros-sap.csv"), "worked_partners.csv"));
    EXPECT_EQ(Messages(), QStringList{"Registro de terceros SAP creado exitosamente"});
}

INSTANTIATE_TEST_SUITE_P(Backends, RunTest, testing::ValuesIn(Backends()),
                         [](const testing::TestParamInfo<Backend>& info) {
                             return info.param == Backend::Sqlite ? "sqlite" : "postgresql";
                         });

} // namespace
