// The application server writes nothing through any of its providers, on either engine: every
// kind of write, in every disguise, is refused with a clear message, the connection goes on
// serving reads, and the database (its rows, its tables, its settings, the files beside it) is
// as it was.
#include "AppServerFixture.h"

#include "appserver/ServerRegistry.h"
#include "db/SqlText.h"

#include <QDir>
#include <QFile>

using fixture::Backend;
using fixture::BackendTest;

namespace {

const QString kRows = QStringLiteral(R"(
INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (1, 'Brivanta'), (2, 'Filial');
INSERT INTO NM_TPROT (COD_EMPR, COD_PROT, NOM_PROT) VALUES (1, 1, 'Administrativo'), (2, 1, 'Operativo');
INSERT INTO NM_NCMOV (COD_EMPR, COD_CONT, FEC_PROC, COD_IPRO, COD_CONC, COD_CUEN, TIP_CONT,
                      VAL_TRAN, NAT_TRAN) VALUES
  (1, 10, '2024-01-15 00:00:00', 1, 100, '510506', 'N', 1000, 'D'),
  (2, 10, '2024-01-20 00:00:00', 1, 100, '510506', 'N', 4000, 'D');
)");

struct Write {
    const char* name;
    const char* sqlite; // nullptr: not a statement of that engine
    const char* pg;
};

// What a client could send to write: plain writes, schema changes, another database, settings,
// transaction control, a write inside a common table expression or a function, and a second
// statement, openly or hidden where a careless scanner would take it for a literal or comment.
const Write kWrites[] = {
    {"insert", "INSERT INTO NM_TPROT (COD_EMPR, COD_PROT, NOM_PROT) VALUES (9, 9, 'x')",
     "INSERT INTO NM_TPROT (COD_EMPR, COD_PROT, NOM_PROT) VALUES (9, 9, 'x')"},
    {"update", "UPDATE NM_TPROT SET NOM_PROT = 'x'", "UPDATE NM_TPROT SET NOM_PROT = 'x'"},
    {"delete", "DELETE FROM NM_NCMOV", "DELETE FROM NM_NCMOV"},
    {"create table", "CREATE TABLE NM_OTRA (A INTEGER)", "CREATE TABLE NM_OTRA (A INTEGER)"},
    {"create temporary table", "CREATE TEMP TABLE NM_OTRA (A INTEGER)",
     "CREATE TEMP TABLE NM_OTRA (A INTEGER)"},
    {"drop table", "DROP TABLE NM_TPROT", "DROP TABLE NM_TPROT"},
    {"alter table", "ALTER TABLE NM_TPROT ADD COLUMN X_OTRA INTEGER",
     "ALTER TABLE NM_TPROT ADD COLUMN X_OTRA INTEGER"},
    {"create index", "CREATE INDEX IX_OTRO ON NM_TPROT (NOM_PROT)",
     "CREATE INDEX IX_OTRO ON NM_TPROT (NOM_PROT)"},
    {"attach", "ATTACH DATABASE '%DIR%/otra.db' AS otra", nullptr},
    {"copy of the database", "VACUUM INTO '%DIR%/copia.db'",
     "COPY (SELECT * FROM NM_TPROT) TO '%DIR%/copia.csv'"},
    {"writing pragma or setting", "PRAGMA user_version = 7",
     "SET default_transaction_read_only = off"},
    {"journal mode", "PRAGMA journal_mode = WAL",
     "SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE"},
    {"transaction", "BEGIN IMMEDIATE", "BEGIN"},
    {"write in a CTE",
     "WITH X AS (SELECT 9 AS A) INSERT INTO NM_TPROT (COD_EMPR, COD_PROT, NOM_PROT) SELECT A, A, "
     "'x' FROM X",
     "WITH D AS (DELETE FROM NM_TPROT RETURNING COD_PROT) SELECT COUNT(*) AS N FROM D"},
    {"write in a function", "SELECT load_extension('libotra')",
     "SELECT nextval('nm_ncmov_num_movi_seq')"},
    {"two statements", "SELECT COD_PROT FROM NM_TPROT; DELETE FROM NM_TPROT",
     "SELECT COD_PROT FROM NM_TPROT; DELETE FROM NM_TPROT"},
    // SQLite's line comment runs on to LF, so there the rest is the comment.
    {"second statement after a comment ending at CR", nullptr,
     "SELECT COD_PROT FROM NM_TPROT --x\r; DELETE FROM NM_TPROT"},
    {"second statement after an escaped quote", nullptr,
     "SELECT E'\\'' AS A ; DELETE FROM NM_TPROT --'"},
};

class AppServerSecurity : public BackendTest {
protected:
    QString Sql(const char* text) const {
        QString s = QString::fromUtf8(text);
        s.replace(QStringLiteral("%DIR%"), m_files);
        return s;
    }
    // All that a write could change, as text.
    QString State() {
        QStringList out;
        for (const char* q :
             {"SELECT COD_EMPR, COD_PROT, NOM_PROT FROM NM_TPROT ORDER BY COD_EMPR, COD_PROT",
              "SELECT COD_EMPR, VAL_TRAN FROM NM_NCMOV ORDER BY COD_EMPR"})
            for (const QStringList& row : Query(QString::fromLatin1(q)))
                out << row.join(u'|');
        if (IsPg()) {
            for (const QStringList& row :
                 Query(QStringLiteral("SELECT table_name, column_name FROM "
                                      "information_schema.columns WHERE table_schema = 'public' "
                                      "ORDER BY 1, 2")))
                out << row.join(u'.');
            for (const QStringList& row : Query(QStringLiteral(
                     "SELECT indexname FROM pg_indexes WHERE schemaname = 'public' ORDER BY 1")))
                out << row.join(u'.');
            out << Query(QStringLiteral("SELECT last_value FROM nm_ncmov_num_movi_seq"))[0];
        } else {
            out << QString::fromLatin1(testenv::ReadFile(database).toHex());
        }
        out << QDir(m_files).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        return out.join(u'\n');
    }
    testdb::Rows Query(const QString& sql) {
        return IsPg() ? pg->Query(sql) : testdb::SqliteQuery(database, sql);
    }
    void MakeFilesFolder() {
        m_dir = testenv::NewTempDir();
        m_files = m_dir->path();
        // The server process writes as its own user.
        QFile::setPermissions(m_files, QFileDevice::Permissions(0x7777));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_files;
};

TEST_P(AppServerSecurity, EveryProviderRefusesEveryWrite) {
    Connect(kRows);
    MakeFilesFolder();
    const QString before = State();
    const auto& providers = appserver::ServerClassByName(fixture::kServerName).providers;
    ASSERT_EQ(providers.size(), 10u);
    for (const appserver::ProviderInfo& provider : providers) {
        for (const Write& w : kWrites) {
            const char* text = IsPg() ? w.pg : w.sqlite;
            if (!text)
                continue;
            SCOPED_TRACE(provider.name.toStdString() + ": " + w.name);
            const QString message = fixture::ErrorOf(
                [&] { server->Request(provider.name, Sql(text), db::Params(), 1); });
            // Refused as a write or as a second statement; a statement that the company scope
            // makes malformed is refused by the engine, which is no write either.
            const bool clear = message.contains(QStringLiteral("solo admite consultas")) ||
                               message.contains(QStringLiteral("una sola sentencia")) ||
                               (provider.companyScoped && !message.isEmpty());
            EXPECT_TRUE(clear) << message.toStdString();
            // The connection goes on serving reads, read-only still.
            const auto rows = server->Request(
                provider.name, QStringLiteral("SELECT COD_PROT FROM NM_TPROT"), db::Params(), 1);
            EXPECT_EQ(rows->RowCount(), 2);
        }
    }
    EXPECT_EQ(State(), before);
}

TEST_P(AppServerSecurity, StatementsThatOnlyReadStillRun) {
    // The guard refuses writes, not reads that look like them.
    Connect(kRows);
    struct Read {
        const char* name;
        const char* sql;
        int rows;
    };
    const Read reads[] = {
        {"a literal naming a write", "SELECT 'DELETE FROM NM_TPROT; DROP TABLE X' AS A", 1},
        {"a comment naming a write", "SELECT COD_PROT FROM NM_TPROT -- ; DELETE FROM NM_TPROT", 2},
        {"a quoted name with a semicolon", "SELECT COD_PROT AS \"A;B\" FROM NM_TPROT", 2},
        {"trailing semicolons and comments", "SELECT COD_PROT FROM NM_TPROT ;; /* fin */ ", 2},
        {"a common table expression", "WITH T AS (SELECT COD_PROT FROM NM_TPROT) SELECT * FROM T",
         2},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(
            server
                ->Request(QStringLiteral("DtsPTemporal"), QString::fromUtf8(r.sql), db::Params(), 1)
                ->RowCount(),
            r.rows);
    }
}

// A statement may change the session's settings (set_config is a function); the change goes
// with its request, so a later statement reads its literals and runs read-only as ever.
TEST_P(AppServerSecurity, SettingsDoNotOutliveTheirRequest) {
    if (!IsPg())
        GTEST_SKIP() << "SQLite has no settings a statement can change";
    Connect(kRows);
    const QString provider = QStringLiteral("DtsPTemporal");
    for (const char* change :
         {"SELECT set_config('standard_conforming_strings', 'off', false) AS A",
          "SELECT set_config('default_transaction_read_only', 'off', false) AS A",
          "SELECT set_config('search_path', 'pg_catalog', false) AS A"})
        server->Request(provider, QString::fromLatin1(change), db::Params(), 1);
    const auto rows = server->Request(
        provider,
        QStringLiteral("SELECT current_setting('standard_conforming_strings') AS S, "
                       "current_setting('default_transaction_read_only') AS R, "
                       "current_setting('search_path') AS P, 'a\\b' AS T"),
        db::Params(), 1);
    ASSERT_EQ(rows->RowCount(), 1);
    EXPECT_EQ(rows->Text(0, 0), QStringLiteral("on"));
    EXPECT_EQ(rows->Text(1, 0), QStringLiteral("on"));
    EXPECT_NE(rows->Text(2, 0), QStringLiteral("pg_catalog"));
    EXPECT_EQ(rows->Text(3, 0), QStringLiteral("a\\b")); // the backslashes stay characters
    EXPECT_TRUE(fixture::ErrorOf([&] {
                    server->Request(provider,
                                    QStringLiteral("SELECT nextval('nm_ncmov_num_movi_seq') AS N"),
                                    db::Params(), 1);
                }).contains(QStringLiteral("solo admite consultas")));
}

INSTANTIATE_TEST_SUITE_P(Backends, AppServerSecurity, testing::ValuesIn(fixture::Backends()),
                         fixture::BackendName);

TEST(StatementScanner, SecondStatementsAsPostgreSqlReadsThem) {
    struct Case {
        const char* sql;
        bool second;
    };
    const Case cases[] = {
        {"SELECT 1", false},
        {"SELECT 1;", false},
        {"SELECT 1; -- fin\n;", false},
        {"SELECT ';' AS A", false},
        {"SELECT 1; SELECT 2", true},
        {"SELECT 1 --x\r; SELECT 2", true},      // the comment ends at CR
        {"SELECT E'\\'' ; SELECT 2 --'", true},  // \' stays inside E'...'
        {"SELECT 1E'\\'' ; SELECT 2 --'", true}, // E after a number opens E'...'
        {"SELECT NAME'x' ; SELECT 2", true},
        {"SELECT 1;\u00a0", true}, // no blank to the server: a name
        {"SELECT 'it''s; x'", false},
        {"SELECT \"a\"\";\" FROM T", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db::HasSecondStatement(QString::fromUtf8(c.sql)), c.second) << c.sql;
}

} // namespace
