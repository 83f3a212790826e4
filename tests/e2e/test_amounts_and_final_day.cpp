// What the engines hand over for the files to carry, on SQLite and on PostgreSQL: sums of doubles
// with their float noise, an amount that no exact total holds, movements at any time of the final
// day, an account with two keys, a value of the query-by-example that reads "order by", and one
// order of the lines, and so one header date, whatever the server's memory settings.
#include "support/Backends.h"
#include "support/FileCompare.h"
#include "support/ModuleHost.h"
#include "support/ModuleTest.h"
#include "support/TestDatabase.h"
#include "support/TestEnv.h"
#include "vcl/Label.h"
#include "veltra/FrmFormaProcesos.h"

#include <QDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

using testdb::Backend;
using testdb::BackendName;
using testdb::Backends;

// Company 1. January 2024, Parafiscales (A): three movements of one group that sum to float noise
// (0.1 + 0.2 - 0.3, and 100.1 + 200.2 - 300.3), beside a balanced pair of 2e10, and 0.1234567
// against 0.123457. Seguridad Social (S): a balanced pair of 1E308. December 2024, Provisiones (P):
// movements at 10:30:00 and 23:59:59 of the final day and one at the next day's midnight, and an
// account with two keys, the higher stored first. Two employees hired at the end of 2024 and at
// the start of 2025.
const char* const kFixture = R"SQL(
INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (1, 'BRIVANTA S.A.S.');
INSERT INTO NM_NCIPR (COD_EMPR, COD_IPRO, NOM_IPRO) VALUES (1, 1, 'LIQUIDACION MENSUAL');
INSERT INTO NM_NCMOV (COD_EMPR, COD_CONT, FEC_PROC, COD_IPRO, COD_CONC, COD_CUEN, TIP_CONT,
                      VAL_TRAN, NAT_TRAN, COD_TERC, COD_TREL, CCO_RELA, CAM_RELA) VALUES
  (1, 4, '2024-01-31 00:00:00', 1, 300, '51050101', 'A', 0.1, 'D', 1, 'T', 'CC', 'DECIMOS'),
  (1, 4, '2024-01-31 00:00:00', 1, 301, '51050101', 'A', 0.2, 'D', 1, 'T', 'CC', 'DECIMOS'),
  (1, 4, '2024-01-31 00:00:00', 1, 302, '51050101', 'A', -0.3, 'D', 1, 'T', 'CC', 'DECIMOS'),
  (1, 4, '2024-01-31 00:00:00', 1, 300, '51050201', 'A', 100.1, 'D', 1, 'T', 'CC', 'DECIMOS'),
  (1, 4, '2024-01-31 00:00:00', 1, 301, '51050201', 'A', 200.2, 'D', 1, 'T', 'CC', 'DECIMOS'),
  (1, 4, '2024-01-31 00:00:00', 1, 302, '51050201', 'A', -300.3, 'D', 1, 'T', 'CC', 'DECIMOS'),
  (1, 4, '2024-01-31 00:00:00', 1, 300, '51050301', 'A', 2e10, 'D', 1, 'T', 'CC', 'GRANDE'),
  (1, 4, '2024-01-31 00:00:00', 1, 300, '23700501', 'A', 2e10, 'C', 1, 'T', 'CC', 'GRANDE'),
  (1, 4, '2024-01-31 00:00:00', 1, 300, '51050401', 'A', 0.1234567, 'D', 1, 'T', 'CC', 'SIETE'),
  (1, 4, '2024-01-31 00:00:00', 1, 300, '23700601', 'A', 0.123457, 'C', 1, 'T', 'CC', 'SEIS'),
  (1, 5, '2024-01-31 00:00:00', 1, 400, '51051001', 'S', 1e308, 'D', 1, 'T', 'CC', 'ENORME'),
  (1, 5, '2024-01-31 00:00:00', 1, 400, '23701001', 'S', 1e308, 'C', 1, 'T', 'CC', 'ENORME'),
  (1, 6, '2024-12-01 00:00:00', 1, 500, '23702001', 'P', 30, 'C', 1, 'T', 'CC', 'PRIMERO'),
  (1, 6, '2024-12-31 10:30:00', 1, 500, '51052001', 'P', 10, 'D', 1, 'T', 'CC', 'MANANA'),
  (1, 6, '2024-12-31 23:59:59', 1, 500, '51052002', 'P', 20, 'D', 1, 'T', 'CC', 'NOCHE'),
  (1, 6, '2025-01-01 00:00:00', 1, 500, '51052003', 'P', 40, 'D', 1, 'T', 'CC', 'SIGUIENTE');
INSERT INTO NM_NCMCO (COD_EMPR, COD_CONT, COD_CUEN, COD_CLAV) VALUES
  (1, 6, '51052001', '99'), (1, 6, '51052001', '10');
INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, DIR_RESI, PAI_RESI, DTO_RESI,
                      MPI_RESI, EEE_MAIL, TEL_FAXI, TEL_RESI, TEL_TRAB) VALUES
  (1, 501, 'ANA', 'NOCHE', 'CALLE 1', 169, 11, 1, '', '', '', ''),
  (1, 502, 'LUIS', 'SIGUIENTE', 'CALLE 2', 169, 11, 1, '', '', '', '');
INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, FEC_INGR) VALUES
  (1, 501, '2024-12-31 23:59:59'), (1, 502, '2025-01-01 00:00:00');
INSERT INTO GN_TERCE (COD_EMPR, COD_TERC, DIG_VERI) VALUES (1, 501, 1), (1, 502, 2);
INSERT INTO GN_PAISE (COD_PAIS, NOM_PAIS) VALUES (169, 'COLOMBIA');
INSERT INTO GN_DIVIP (COD_PAIS, COD_DPTO, COD_MPIO, COD_LOCA, NOM_MPIO) VALUES
  (169, 11, 0, 0, 'BOGOTA D.C.'), (169, 11, 1, 0, 'BOGOTA');
)SQL";

const QString kColumns = QStringLiteral("RecordKey,LineNum,ContraAccount,AccountCode,Debit,Credit,"
                                        "ShortName,ProjectCode,U_InfoCo01,Reference1\r\n");

class EngineValues : public testenv::ModuleTest {
protected:
    void SetUp() override {
        LoadModule(QString::fromUtf8(kFixture));
        form = qobject_cast<veltra::TFrmFormaProcesos*>(host.MainForm());
        ASSERT_NE(form, nullptr);
    }
    QString Label() {
        auto* label = host.Find<vcl::TLabel>(QStringLiteral("LblNroRegistros"));
        return label ? label->Caption() : QStringLiteral("<no label>");
    }
    void Dates(int report, const char* from, const char* to) {
        host.ChooseReport(report);
        host.Type("EdtFecInic", QString::fromLatin1(from));
        host.Type("EdtFecFina", QString::fromLatin1(to));
    }

    veltra::TFrmFormaProcesos* form = nullptr;
};

TEST_P(EngineValues, SumsWrittenWithoutFloatNoiseAndTotalsThatNeverStopARun) {
    struct Case {
        const char* name;
        int report;
        const char* file;
        QString lines;   // after the column rows
        QString figures; // the status panel's second line
        bool alert;
        const char* message;
    };
    const QString reference = QStringLiteral(",CC,T,INTERFAZ LIQUIDACION MENSUAL\r\n");
    const Case cases[] = {
        {"Parafiscales: noise beside 2e10, and seven places", 2, "parafiscales.csv",
         "1,1,23700501,23700501,20000000000,0," + reference + "1,2,23700601,23700601,0.123457,0," +
             reference +
             // The groups whose sums are float noise keep their lines, 0 and 0.
             "1,3,51050101,51050101,0,0," + reference + "1,4,51050201,51050201,0,0," + reference +
             "1,5,51050301,51050301,0,20000000000," + reference +
             "1,6,51050401,51050401,0,0.123457," + reference,
         QStringLiteral("6 líneas · Débito 20000000000.12 · Crédito 20000000000.12 · cuadra"),
         false, "Interfaz Parafiscales generada exitosamente"},
        {"Seguridad Social: 1E308 is written and not summed", 3, "seguridad.csv",
         "1,1,23701001,23701001,1E308,0," + reference + "1,2,51051001,51051001,0,1E308," +
             reference,
         QStringLiteral("2 líneas · Débito y Crédito: totales no disponibles (un importe pasa de "
                        "lo que se suma con exactitud)"),
         true, "Interfaz Seguridad Social generada exitosamente"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dates(c.report, "01/01/2024", "31/01/2024");
        host.OpenPreview();
        host.Accept(Out(QString::fromLatin1(c.file)));
        ASSERT_TRUE(host.Dialogs().ErrorTexts().isEmpty())
            << host.Dialogs().ErrorTexts().join('\n').toStdString();
        EXPECT_EQ(testenv::ReadFile(Out(QString::fromLatin1(c.file))),
                  (kColumns + kColumns + c.lines).toUtf8());
        EXPECT_EQ(form->Resultado().value(1), c.figures);
        EXPECT_EQ(form->ResultadoConAlerta(), c.alert);
        ASSERT_FALSE(host.Dialogs().MessageBoxes().isEmpty());
        EXPECT_EQ(host.Dialogs().MessageBoxes().last().Text, QString::fromUtf8(c.message));
    }
}

TEST_P(EngineValues, TheFinalDayWholeAndNotTheNext) {
    // The preview: the three movements of December, the one at the next midnight left out.
    Dates(4, "01/12/2024", "31/12/2024");
    host.OpenPreview();
    EXPECT_EQ(Label(), "Nro. Registros: 3");
    // A final date of the day before leaves the final day's two out.
    host.Type("EdtFecFina", "30/12/2024");
    host.OpenPreview();
    EXPECT_EQ(Label(), "Nro. Registros: 1");

    host.Type("EdtFecFina", "31/12/2024");
    host.OpenPreview();
    host.Accept(Out("provisiones.csv"));
    ASSERT_TRUE(host.Dialogs().ErrorTexts().isEmpty())
        << host.Dialogs().ErrorTexts().join('\n').toStdString();
    const QString reference = QStringLiteral(",CC,T,INTERFAZ LIQUIDACION MENSUAL\r\n");
    // In date order; of the two keys of 51052001 the lower, 10, on either engine.
    EXPECT_EQ(testenv::ReadFile(Out("provisiones.csv")),
              (kColumns + kColumns + "1,1,23702001,23702001,30,0," + reference +
               "1,2,51052001,51052001,0,10," + reference + "1,3,51052002,51052002,0,20," +
               reference)
                  .toUtf8());
    EXPECT_EQ(form->Resultado().value(1), "3 líneas · Débito 30 · Crédito 30 · cuadra");
    EXPECT_EQ(
        QString::fromLatin1(
            testenv::ReadFile(Out("ENCABEZADO_provisiones.csv")).split('\n').value(2).left(29)),
        "1,,20241201,20241201,20241201");

    // The partner statement: hired at 23:59:59 of the final day, not at the next midnight.
    Dates(5, "01/12/2024", "31/12/2024");
    host.Accept(Out("terceros.csv"));
    ASSERT_TRUE(host.Dialogs().ErrorTexts().isEmpty())
        << host.Dialogs().ErrorTexts().join('\n').toStdString();
    const QList<QByteArray> rows = testenv::ReadFile(Out("terceros.csv")).split('\n');
    ASSERT_EQ(rows.size(), 4); // two column rows, one employee, the empty rest after the last CR LF
    EXPECT_TRUE(rows[2].startsWith("1,EMP501,")) << rows[2].toStdString();
}

TEST_P(EngineValues, AValueThatReadsOrderByStaysInItsLiteral) {
    Dates(4, "01/12/2024", "31/12/2024");
    host.OpenPreview({{"CAM_RELA", "Diferente de", "order by"}});
    EXPECT_EQ(Label(), "Nro. Registros: 3");
    host.Accept(Out("provisiones.csv"));
    ASSERT_TRUE(host.Dialogs().ErrorTexts().isEmpty())
        << host.Dialogs().ErrorTexts().join('\n').toStdString();
    EXPECT_EQ(form->Resultado().value(1), "3 líneas · Débito 30 · Crédito 30 · cuadra");

    // The conditions after it are carried over too.
    host.OpenPreview(
        {{"CAM_RELA", "Diferente de", "order by"}, {"COD_CUEN", "Empieza por", "5105"}});
    EXPECT_EQ(Label(), "Nro. Registros: 2");
    host.Accept(Out("sin-noche.csv"));
    ASSERT_TRUE(host.Dialogs().ErrorTexts().isEmpty())
        << host.Dialogs().ErrorTexts().join('\n').toStdString();
    EXPECT_EQ(form->Resultado().value(1), "2 líneas · Débito 0 · Crédito 30 · NO CUADRA");
}

INSTANTIATE_TEST_SUITE_P(Backends, EngineValues, testing::ValuesIn(Backends()), BackendName);

// One account with two keys, each reference database: SQLite's first key as the lookup read it
// before it was ordered is the one the ordered lookup gives, so no reference line changes key.
TEST(AccountKeys, SqliteGivesEveryReferenceLineTheKeyOfTheOrderedLookup) {
    for (const char* fixture : {"worked_examples.sql", "coverage.sql"}) {
        SCOPED_TRACE(fixture);
        auto dir = testenv::NewTempDir();
        const QString db = testdb::SqliteFromSchema(
            dir->path(), testenv::ReadText(testenv::ReferencePath(QString::fromLatin1(fixture))));
        const testdb::Rows accounts =
            testdb::SqliteQuery(db, "SELECT DISTINCT COD_EMPR, COD_CONT, COD_CUEN FROM NM_NCMCO");
        ASSERT_FALSE(accounts.isEmpty());
        for (const QStringList& a : accounts) {
            const QString where = QStringLiteral(" FROM NM_NCMCO WHERE (COD_EMPR = %1) AND "
                                                 "(COD_CONT = %2) AND (COD_CUEN = '%3')")
                                      .arg(a[0], a[1], a[2]);
            EXPECT_EQ(
                testdb::SqliteQuery(db, "SELECT COD_CLAV" + where).value(0),
                testdb::SqliteQuery(db, "SELECT COD_CLAV" + where + " ORDER BY COD_CLAV").value(0))
                << a.join(' ').toStdString();
        }
    }
}

// Many groups on four process dates, the earliest inserted last. With a small work_mem the
// server sorts the groups, with a large one it hashes them; without an ordering the header took
// the date of whichever group came first (20240331 at 4MB).
TEST(WorkMem, PostgresOrdersTheLinesAsSqliteWhateverItsMemory) {
    if (!testdb::PgAvailable())
        GTEST_SKIP() << "needs the test command's PostgreSQL server";
    QString sql = QStringLiteral(
        "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (1, 'BRIVANTA S.A.S.');\n"
        "INSERT INTO NM_NCIPR (COD_EMPR, COD_IPRO, NOM_IPRO) VALUES (1, 1, 'LIQUIDACION');\n");
    for (const char* day : {"2024-12-31", "2024-05-31", "2024-03-31", "2024-01-31"})
        sql += QStringLiteral(
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 700)\n"
                   "INSERT INTO NM_NCMOV (COD_EMPR, COD_CONT, FEC_PROC, COD_IPRO, COD_CONC, "
                   "COD_CUEN, TIP_CONT, VAL_TRAN, NAT_TRAN, COD_TERC, COD_TREL, CCO_RELA, "
                   "CAM_RELA)\n"
                   "SELECT 1, 4, '%1 00:00:00', 1, 300, '5105' || i, 'A', 1000 + i, 'D', i, "
                   "'T' || i, NULL, 'X' FROM n;\n")
                   .arg(QLatin1String(day));
    auto dir = testenv::NewTempDir();
    testdb::PgDatabase pg = testdb::PostgresFromSchema(sql);
    // With the table's statistics the planner hashes the groups when work_mem allows it.
    pg.Exec(QStringLiteral("ANALYZE NM_NCMOV"));
    struct Run {
        const char* name;
        std::optional<testenv::Session> session;
        const char* workMem;
    };
    const Run runs[] = {
        {"sqlite", testenv::SqliteSession(testdb::SqliteFromSchema(dir->path(), sql)), nullptr},
        {"postgresql, work_mem 64kB", testenv::PgSession(pg), "64kB"},
        {"postgresql, work_mem 4MB", testenv::PgSession(pg), "4MB"},
        {"postgresql, work_mem 64MB", testenv::PgSession(pg), "64MB"},
    };
    QByteArray first;
    for (const Run& r : runs) {
        SCOPED_TRACE(r.name);
        if (r.workMem)
            pg.Exec(QStringLiteral("ALTER DATABASE \"%1\" SET work_mem = '%2'")
                        .arg(pg.dbName, QLatin1String(r.workMem)));
        testenv::ModuleHost host;
        ASSERT_NE(host.Load(*r.session), nullptr);
        host.ShowMainForm();
        host.ChooseReport(2);
        host.Type("EdtFecInic", "01/01/2024");
        host.Type("EdtFecFina", "31/12/2024");
        host.OpenPreview();
        const QString file = QDir(dir->path()).filePath(QString::fromLatin1(r.name) + ".csv");
        host.Accept(file);
        ASSERT_TRUE(host.Dialogs().ErrorTexts().isEmpty())
            << host.Dialogs().ErrorTexts().join('\n').toStdString();
        const QByteArray header = testenv::ReadFile(
            QDir(dir->path()).filePath("ENCABEZADO_" + QString::fromLatin1(r.name) + ".csv"));
        EXPECT_EQ(QString::fromLatin1(header.split('\n').value(2).left(29)),
                  "1,,20240131,20240131,20240131");
        const QByteArray lines = testenv::ReadFile(file);
        EXPECT_EQ(lines.count('\n'), 2 + 4 * 700);
        if (first.isEmpty())
            first = lines;
        else
            EXPECT_TRUE(lines == first) << "the lines differ from SQLite's";
        host.Unload();
    }
}

} // namespace
