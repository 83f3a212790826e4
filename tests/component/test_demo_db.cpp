// The demo database generator, run as the program it is: deterministic for a seed, empty schema
// for no employees, the payroll features the demo promises, and the same data on PostgreSQL.
#include "support/TestDatabase.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

// Runs the built generator as a separate process and judges it by its exit code, its two output
// streams and the database it leaves. The tests start it through RunDemo and read the results back
// through the testdb helpers; Dump turns a whole database into one ordered list of text rows, so
// two databases can be compared with a single equality, even across engines. Most file targets lie
// in a temporary folder made by the test, while the PostgreSQL tests skip themselves when no test
// server is there. Exit code 0 means done, 1 a refused target or login, 2 a command line that is
// not accepted.
struct RunResult {
    // Starts as -1, which is none of the codes the tests expect (0, 1 and 2), so a result that was
    // never filled in cannot pass for a real one.
    int exitCode = -1;
    QString out, err;
};

// Blocks until the program ends and returns both streams decoded as UTF-8. A nonzero exit is a
// normal result here, left for the caller to judge; an exception means that there is no result at
// all. Callers that need special variables pass a whole environment, since it replaces the
// inherited one rather than adding to it.
RunResult RunDemo(const QStringList& arguments,
                  const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(testenv::BinDir() + QStringLiteral("/nmirbto-demo-db"), arguments);
    // The limit is in milliseconds, so five minutes. The wait also returns false when the program
    // could not be started, for example because it was not built; the error string in the
    // exception tells that from a timeout.
    if (!process.waitForFinished(300000))
        throw std::runtime_error("nmirbto-demo-db did not finish: " +
                                 process.errorString().toStdString());
    RunResult r;
    // After a crash QProcess's exit code means nothing, so a crash becomes -1 and fails even the
    // cases that expect a refusal.
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = QString::fromUtf8(process.readAllStandardOutput());
    r.err = QString::fromUtf8(process.readAllStandardError());
    return r;
}

// The tables and how many of their leading columns make their key.
const std::pair<const char*, int> kTables[] = {
    {"GN_EMPRE", 1}, {"GN_PAISE", 1}, {"GN_DIVIP", 4}, {"GN_RELDP", 3}, {"NM_NCIPR", 2},
    {"NM_CONCE", 2}, {"NM_TPROT", 2}, {"NM_PROTO", 3}, {"NM_NCMCO", 1}, {"BI_EMPLE", 2},
    {"GN_TERCE", 2}, {"NM_CONTR", 1}, {"NM_NCMOV", 1}};

// Every row of every table, in key order (the key columns lead each table).
template <typename Query> testdb::Rows Dump(Query query) {
    // The query is a parameter so that SQLite and PostgreSQL get the same statements; it takes the
    // SQL text and returns the rows as text.
    testdb::Rows all;
    for (const auto& [table, keys] : kTables) {
        QStringList order;
        // Builds the ordering from column positions: GN_DIVIP with its 4 key columns is read with
        // ORDER BY 1,2,3,4. A count smaller than the key would leave ties, which each engine may
        // return in its own order, and equal databases would then compare as different.
        for (int i = 1; i <= keys; ++i)
            order.append(QString::number(i));
        const testdb::Rows rows = query(QStringLiteral("SELECT * FROM %1 ORDER BY %2")
                                            .arg(QLatin1String(table), order.join(u',')));
        // A heading row with the table's name and row count goes before its rows. It keeps a row
        // of one table from matching a row of the next, and an empty table still leaves its mark,
        // such as "-- NM_PROTO 0".
        all.append({QStringLiteral("-- %1 %2").arg(QLatin1String(table)).arg(rows.size())});
        all.append(rows);
    }
    return all;
}

testdb::Rows SqliteDump(const QString& path) {
    // Binds the file path, since Dump passes only the SQL. Capturing by reference is enough
    // because Dump calls the lambda before it returns.
    return Dump([&](const QString& sql) { return testdb::SqliteQuery(path, sql); });
}

// Expected values in DataLooksLikeAPayroll depend on these options: 200 employees give the 20
// hires of the year and, at 25 movements each, the 5000 movements of the last month; 12 months
// give a hire in each month of 2024. Change an option and those numbers must follow.
const QStringList kSmall = {"--employees", "200", "--months", "12", "--seed", "7", "--quiet"};

TEST(DemoDb, SameSeedSameDatabaseOtherSeedOtherData) {
    auto dir = testenv::NewTempDir();
    const QString a = dir->filePath("a.sqlite"), b = dir->filePath("b.sqlite"),
                  c = dir->filePath("c.sqlite");
    ASSERT_EQ(RunDemo(QStringList{"--sqlite", a} + kSmall).exitCode, 0);
    ASSERT_EQ(RunDemo(QStringList{"--sqlite", b} + kSmall).exitCode, 0);
    QStringList other = kSmall;
    // Finds the seed by its value: indexOf compares whole elements, so neither "200" nor "12" can
    // match. If another option placed before the seed also had the value 7, that one would be
    // changed instead.
    other[other.indexOf("7")] = "8";
    ASSERT_EQ(RunDemo(QStringList{"--sqlite", c} + other).exitCode, 0);

    // Stricter than comparing rows: a time stamp, or rows inserted in another order, would change
    // the bytes though the contents read the same. The dumps compared next tell whether the rows
    // themselves differ.
    EXPECT_EQ(testenv::ReadFile(a), testenv::ReadFile(b)) << "the files differ byte for byte";
    const testdb::Rows dumpA = SqliteDump(a);
    EXPECT_EQ(dumpA, SqliteDump(b));
    const testdb::Rows dumpC = SqliteDump(c);
    EXPECT_NE(dumpA, dumpC);
    // The reference tables do not depend on the seed; the people and their movements do.
    EXPECT_EQ(testdb::SqliteQuery(a, "SELECT * FROM NM_NCMCO ORDER BY 1"),
              testdb::SqliteQuery(c, "SELECT * FROM NM_NCMCO ORDER BY 1"));
    // Sorted by both names, so the lists differ only when the names do, not because the same
    // people were stored in another order.
    EXPECT_NE(testdb::SqliteQuery(a, "SELECT NOM_EMPL, APE_EMPL FROM BI_EMPLE ORDER BY 1, 2"),
              testdb::SqliteQuery(c, "SELECT NOM_EMPL, APE_EMPL FROM BI_EMPLE ORDER BY 1, 2"));
}

// Zero employees must leave out the reference rows too: every table in kTables has to be empty,
// not just those of people and movements.
TEST(DemoDb, NoEmployeesGivesTheEmptySchema) {
    auto dir = testenv::NewTempDir();
    const QString path = dir->filePath("empty.sqlite");
    const RunResult r = RunDemo({"--sqlite", path, "--employees", "0", "--quiet"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const auto& [table, keys] : kTables)
        EXPECT_EQ(testdb::SqliteQuery(
                      path, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))),
                  testdb::Rows{{"0"}})
            << table;
    // Compares the stored CREATE text of every table and index with a database made directly from
    // the schema. Names beginning with sqlite_ are left out because SQLite creates those objects
    // itself.
    const QString objects = QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master "
                                           "WHERE name NOT LIKE 'sqlite_%' ORDER BY name");
    EXPECT_EQ(testdb::SqliteQuery(path, objects),
              testdb::SqliteQuery(testdb::SqliteFromSchema(dir->path()), objects));
}

// One count per promise of the demo data, on a small database.
TEST(DemoDb, DataLooksLikeAPayroll) {
    auto dir = testenv::NewTempDir();
    const QString path = dir->filePath("demo.sqlite");
    // The database is generated once and every check below only reads it, so the checks do not
    // depend on their order.
    ASSERT_EQ(RunDemo(QStringList{"--sqlite", path} + kSmall).exitCode, 0);
    // Each query must return exactly one row with one column, compared as text. A new check must
    // follow that form, or the size assertions in the loop end the test.
    struct Check {
        const char* name;
        const char* sql;      // one number
        const char* expected; // "+" for at least one
    };
    // Dates are stored as text with the year first, so comparing strings compares dates, and the
    // first 7 characters give the month, as in 2024-12. Checks that expect "0" count the rows that
    // break a rule. The balance check lets sums differ by up to 0.005, half a cent, to absorb
    // rounding. In SQLite a comparison yields 0 or 1, so summing one counts the rows where it
    // holds.
    const Check checks[] = {
        {"every accounting type",
         "SELECT COUNT(DISTINCT TIP_CONT) FROM NM_NCMOV WHERE TIP_CONT IN ('N','A','S','P','O')",
         "5"},
        {"only the natures C and D",
         "SELECT group_concat(n, '') FROM (SELECT DISTINCT NAT_TRAN AS n FROM NM_NCMOV ORDER BY 1)",
         "CD"},
        {"both companies move", "SELECT COUNT(DISTINCT COD_EMPR) FROM NM_NCMOV", "2"},
        {"each company has its own process names",
         "SELECT COUNT(*) FROM NM_NCIPR A JOIN NM_NCIPR B ON A.COD_IPRO = B.COD_IPRO AND "
         "A.COD_EMPR = 1 "
         "AND B.COD_EMPR = 2 AND A.NOM_IPRO <> B.NOM_IPRO",
         "+"},
        {"the monthly settlement is named",
         "SELECT COUNT(*) FROM NM_NCIPR WHERE COD_EMPR = 1 AND COD_IPRO = 1 AND NOM_IPRO = "
         "'LIQUIDACION MENSUAL'",
         "1"},
        {"last month: employees x movements per employee",
         "SELECT COUNT(*) FROM NM_NCMOV WHERE COD_EMPR = 1 AND FEC_PROC >= '2024-12-01 00:00:00' "
         "AND FEC_PROC <= '2024-12-31 00:00:00'",
         "5000"},
        {"debits equal credits per company and month",
         "SELECT COUNT(*) FROM (SELECT SUM(CASE NAT_TRAN WHEN 'D' THEN VAL_TRAN ELSE -VAL_TRAN "
         "END) AS d "
         "FROM NM_NCMOV GROUP BY COD_EMPR, substr(FEC_PROC, 1, 7)) WHERE abs(d) > 0.005",
         "0"},
        {"movements on third-party accounts (key 99)",
         "SELECT COUNT(*) FROM NM_NCMOV M WHERE EXISTS (SELECT 1 FROM NM_NCMCO K WHERE K.COD_EMPR "
         "= "
         "M.COD_EMPR AND K.COD_CONT = M.COD_CONT AND K.COD_CUEN = M.COD_CUEN AND K.COD_CLAV = "
         "'99')",
         "+"},
        {"movements on accounts without a key",
         "SELECT COUNT(*) FROM NM_NCMOV M WHERE NOT EXISTS (SELECT 1 FROM NM_NCMCO K WHERE "
         "K.COD_EMPR = "
         "M.COD_EMPR AND K.COD_CONT = M.COD_CONT AND K.COD_CUEN = M.COD_CUEN)",
         "+"},
        {"whole amounts",
         "SELECT COUNT(*) > 0 FROM NM_NCMOV WHERE VAL_TRAN = CAST(VAL_TRAN AS INTEGER)", "1"},
        {"amounts with cents, fewer than whole ones",
         "SELECT SUM(VAL_TRAN <> CAST(VAL_TRAN AS INTEGER)) BETWEEN 1 AND COUNT(*) / 4 FROM "
         "NM_NCMOV",
         "1"},
        {"cost centres on expenses",
         "SELECT COUNT(*) FROM NM_NCMOV WHERE CCO_RELA GLOB 'CC-[0-9][0-9][0-9]'", "+"},
        {"entity third parties as numbers and texts",
         "SELECT COUNT(*) FROM NM_NCMOV WHERE COD_TREL = '900123456' AND COD_TERC = 900123456",
         "+"},
        {"a prototype without concepts",
         "SELECT COUNT(*) FROM NM_TPROT T WHERE NOT EXISTS (SELECT 1 FROM NM_PROTO P WHERE "
         "P.COD_EMPR = T.COD_EMPR AND P.COD_PROT = T.COD_PROT)",
         "+"},
        {"prototype concepts that move",
         "SELECT COUNT(*) FROM NM_NCMOV M JOIN NM_PROTO P ON P.COD_EMPR = M.COD_EMPR AND "
         "P.COD_PROT = 1 "
         "AND P.COD_CONC = M.COD_CONC WHERE M.TIP_CONT = 'N'",
         "+"},
        {"hires in every month, company 1",
         "SELECT COUNT(DISTINCT substr(FEC_INGR, 1, 7)) FROM NM_CONTR WHERE COD_EMPR = 1 AND "
         "FEC_INGR >= '2024-01-01 00:00:00' AND FEC_INGR <= '2024-12-31 00:00:00'",
         "12"},
        {"hires in every month, company 2",
         "SELECT COUNT(DISTINCT substr(FEC_INGR, 1, 7)) FROM NM_CONTR WHERE COD_EMPR = 2 AND "
         "FEC_INGR >= '2024-01-01 00:00:00' AND FEC_INGR <= '2024-12-31 00:00:00'",
         "12"},
        {"company 1 hired a tenth of its staff in the year",
         "SELECT COUNT(*) FROM NM_CONTR WHERE COD_EMPR = 1 AND FEC_INGR >= '2024-01-01 00:00:00'",
         "20"},
        {"rehired employees: two contracts, one in the year",
         "SELECT COUNT(*) FROM (SELECT COD_EMPR, COD_EMPL FROM NM_CONTR GROUP BY 1, 2 HAVING "
         "COUNT(*) = 2 "
         "AND MAX(FEC_INGR) >= '2024-01-01 00:00:00')",
         "+"},
        {"no movement before the hire",
         "SELECT COUNT(*) FROM NM_NCMOV M WHERE NOT EXISTS (SELECT 1 FROM NM_CONTR C WHERE "
         "C.COD_EMPR = "
         "M.COD_EMPR AND C.COD_EMPL = M.COD_EMPL AND substr(C.FEC_INGR, 1, 7) <= "
         "substr(M.FEC_PROC, 1, 7))",
         "0"},
        {"single surnames", "SELECT COUNT(*) FROM BI_EMPLE WHERE APE_EMPL NOT LIKE '% %'", "+"},
        {"surnames of several words",
         "SELECT COUNT(*) FROM BI_EMPLE WHERE APE_EMPL LIKE 'DE % %' OR APE_EMPL LIKE 'DEL % %'",
         "+"},
        {"accented names",
         "SELECT COUNT(*) FROM BI_EMPLE WHERE NOM_EMPL GLOB '*[ÁÉÍÓÚ]*' AND (APE_EMPL LIKE '%Ñ%' "
         "OR APE_EMPL GLOB '*[ÁÉÍÓÚ]*')",
         "+"},
        {"names fit their columns",
         "SELECT COUNT(*) FROM BI_EMPLE WHERE length(NOM_EMPL) > 25 OR length(APE_EMPL) > 40 OR "
         "length(DIR_RESI) > 100",
         "0"},
        {"every employee a third party with a check digit",
         "SELECT COUNT(*) FROM BI_EMPLE E WHERE NOT EXISTS (SELECT 1 FROM GN_TERCE T WHERE "
         "T.COD_EMPR = "
         "E.COD_EMPR AND T.COD_TERC = E.COD_EMPL AND T.DIG_VERI BETWEEN 0 AND 9)",
         "0"},
        {"the tax office's published check digit",
         "SELECT DIG_VERI FROM GN_TERCE WHERE COD_EMPR = 1 AND COD_TERC = 800197268", "4"},
        {"employees whose municipality is unknown",
         "SELECT COUNT(*) FROM BI_EMPLE E WHERE NOT EXISTS (SELECT 1 FROM GN_DIVIP D WHERE "
         "D.COD_PAIS = "
         "E.PAI_RESI AND D.COD_DPTO = E.DTO_RESI AND D.COD_MPIO = E.MPI_RESI AND D.COD_LOCA = 0)",
         "+"},
        {"every employee's department as municipality 0",
         "SELECT COUNT(*) FROM BI_EMPLE E WHERE NOT EXISTS (SELECT 1 FROM GN_DIVIP D WHERE "
         "D.COD_PAIS = "
         "E.PAI_RESI AND D.COD_DPTO = E.DTO_RESI AND D.COD_MPIO = 0 AND D.COD_LOCA = 0)",
         "0"},
        {"localities besides the municipalities",
         "SELECT COUNT(*) FROM GN_DIVIP WHERE COD_LOCA <> 0", "+"},
        {"the country", "SELECT NOM_PAIS FROM GN_PAISE WHERE COD_PAIS = 1", "COLOMBIA"},
        {"related codes keep their leading zero",
         "SELECT DTO_RELA || '/' || MPI_RELA FROM GN_RELDP WHERE COD_PAIS = 1 AND COD_DPTO = 5 AND "
         "COD_MPIO = 1",
         "05/05001"},
    };
    for (const Check& c : checks) {
        SCOPED_TRACE(c.name);
        const testdb::Rows rows = testdb::SqliteQuery(path, QString::fromUtf8(c.sql));
        // Must stop the test rather than just record a failure, because first() on an empty list
        // is not allowed.
        ASSERT_EQ(rows.size(), 1);
        ASSERT_EQ(rows.first().size(), 1);
        const QString value = rows.first().first();
        // The "+" stands for any number above zero. Text that is not a number converts to 0, so it
        // fails here too.
        if (QLatin1String(c.expected) == u"+")
            EXPECT_GT(value.toLongLong(), 0) << value.toStdString();
        else
            EXPECT_EQ(value, QString::fromUtf8(c.expected));
    }
}

TEST(DemoDb, CommandLineRefusals) {
    auto dir = testenv::NewTempDir();
    const QString existing = dir->filePath("existing.sqlite");
    // The content is not a database on purpose: if a refused run touches the file at all, the
    // comparison after the loop shows it.
    testenv::WriteFile(existing, "keep me");
    struct Case {
        const char* name;
        QStringList arguments;
        int exitCode;
    };
    // Code 1 is for a well-formed command whose target already exists; code 2 is for arguments
    // that are wrong in themselves. Four of the cases name x.sqlite, which must never appear.
    const Case cases[] = {
        {"existing file", {"--sqlite", existing, "--employees", "2"}, 1},
        {"no target", {"--employees", "2"}, 2},
        {"two targets", {"--sqlite", dir->filePath("x.sqlite"), "--postgresql"}, 2},
        {"month 13", {"--sqlite", dir->filePath("x.sqlite"), "--to-month", "2024-13"}, 2},
        {"negative employees", {"--sqlite", dir->filePath("x.sqlite"), "--employees", "-1"}, 2},
        {"unknown option", {"--sqlite", dir->filePath("x.sqlite"), "--size", "big"}, 2},
        {"password on the command line", {"--postgresql", "--pg-password", "s3cr3t-Pw"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = RunDemo(c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_FALSE(r.err.isEmpty());
        // A refused option must not be echoed with its value, or the password would end up in
        // terminals and logs.
        EXPECT_FALSE(r.err.contains(u"s3cr3t-Pw"));
        // Checked after each case, so arguments have to be rejected before the target file is
        // created.
        EXPECT_FALSE(QFile::exists(dir->filePath("x.sqlite")));
    }
    EXPECT_EQ(testenv::ReadFile(existing), QByteArray("keep me"));
    // The same file and employees as the first case, now with --force: it shows that only the
    // missing option caused that refusal, and the count of 2 that the old content was replaced.
    const RunResult forced =
        RunDemo({"--sqlite", existing, "--employees", "2", "--force", "--quiet"});
    ASSERT_EQ(forced.exitCode, 0) << forced.err.toStdString();
    EXPECT_EQ(testdb::SqliteQuery(existing, "SELECT COUNT(*) FROM BI_EMPLE"), testdb::Rows{{"2"}});
    EXPECT_TRUE(RunDemo({"--help"}).out.contains(u"--movements-per-employee"));
}

TEST(DemoDb, PostgresGetsTheSameRowsAsSqlite) {
    if (!testdb::PgAvailable())
        GTEST_SKIP() << "no PostgreSQL test server";
    auto dir = testenv::NewTempDir();
    const QString path = dir->filePath("demo.sqlite");
    ASSERT_EQ(RunDemo(QStringList{"--sqlite", path} + kSmall).exitCode, 0);

    testdb::PgDatabase pg = testdb::PostgresEmpty();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password travels in the environment because the program refuses it as an argument, as
    // CommandLineRefusals checks.
    env.insert("PGPASSWORD", pg.password);
    const QStringList target = {
        "--postgresql", "--pg-host", pg.host,     "--pg-port", QString::number(pg.port),
        "--pg-db",      pg.dbName,   "--pg-user", pg.user};
    const RunResult loaded = RunDemo(target + kSmall, env);
    ASSERT_EQ(loaded.exitCode, 0) << loaded.err.toStdString();
    // Both loads use the same options and seed, so the rows must match one for one. They are
    // compared as text, which means that numbers, dates and nulls must also read alike from both
    // engines.
    EXPECT_EQ(Dump([&](const QString& sql) { return pg.Query(sql); }), SqliteDump(path));

    // A second load refuses to replace the tables unless told to; a wrong password is refused
    // without being shown.
    EXPECT_EQ(RunDemo(target + kSmall, env).exitCode, 1);
    QProcessEnvironment wrong = env;
    wrong.insert("PGPASSWORD", "not-the-Pw-9");
    // With --force the existing tables are no longer a reason to refuse, so the exit code 1 can
    // only come from the wrong password.
    const RunResult refused = RunDemo(target + kSmall + QStringList{"--force"}, wrong);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_FALSE(refused.err.contains(u"not-the-Pw-9"));
    // A right password and --force replace the first load: the count must be exactly 3, with none
    // of the earlier employees left.
    const RunResult reloaded =
        RunDemo(target + QStringList{"--employees", "3", "--force", "--quiet"}, env);
    ASSERT_EQ(reloaded.exitCode, 0) << reloaded.err.toStdString();
    EXPECT_EQ(pg.Query("SELECT COUNT(*) FROM BI_EMPLE"), testdb::Rows{{"3"}});
    // Rows added later without their numbers continue after the loaded ones.
    EXPECT_NO_THROW(pg.Exec(
        "INSERT INTO NM_NCMOV (COD_EMPR, FEC_PROC) VALUES (1, '2024-12-31 00:00:00');"
        "INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, FEC_INGR) VALUES (1, 5, '2024-12-02 00:00:00');"
        "INSERT INTO NM_NCMCO (COD_EMPR, COD_CONT, COD_CUEN) VALUES (1, 1, '11050501')"));
}

// The password as the hosts take it, and libpq's own sources, each enough on its own; a wrong
// VELTRA_PG_PASSWORD is not rescued by a right PGPASSWORD, as the hosts' is not.
TEST(DemoDb, ThePasswordComesFromTheHostsVariableOrLibpqs) {
    if (!testdb::PgAvailable())
        GTEST_SKIP() << "no PostgreSQL test server";
    testdb::PgDatabase pg = testdb::PostgresEmpty();
    auto dir = testenv::NewTempDir();
    const QString passFile = dir->filePath("pgpass");
    // The libpq password file has the form host:port:database:user:password; the asterisks match
    // any host, port and database, so only the user has to agree.
    testenv::WriteFile(passFile,
                       QStringLiteral("*:*:*:%1:%2\n").arg(pg.user, pg.password).toUtf8());
    // On Unix libpq ignores a password file that group or others can read, and the case for it
    // would then fail as if there were no password.
    QFile::setPermissions(passFile, QFile::ReadOwner | QFile::WriteOwner);
    // Carries --force because all cases load the same database: without it, the second successful
    // case would be refused with code 1 over the tables left by the first.
    const QStringList target = {"--postgresql",
                                "--pg-host",
                                pg.host,
                                "--pg-port",
                                QString::number(pg.port),
                                "--pg-db",
                                pg.dbName,
                                "--pg-user",
                                pg.user,
                                "--employees",
                                "2",
                                "--force",
                                "--quiet"};
    struct Case {
        const char* name;
        QList<QPair<QString, QString>> env;
        int status;
    };
    // The last case, with no password anywhere, must fail. That proves the server asks for one, so
    // each success above it comes from the source that the case names.
    const Case cases[] = {
        {"VELTRA_PG_PASSWORD", {{"VELTRA_PG_PASSWORD", pg.password}}, 0},
        {"PGPASSWORD", {{"PGPASSWORD", pg.password}}, 0},
        {"the password file", {{"PGPASSFILE", passFile}}, 0},
        {"a wrong VELTRA_PG_PASSWORD first",
         {{"VELTRA_PG_PASSWORD", "not-the-Pw-9"}, {"PGPASSWORD", pg.password}},
         1},
        {"none", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Clears what the developer's or build machine's environment may hold, so that a case sees
        // just the variables it lists.
        for (const char* name : {"VELTRA_PG_PASSWORD", "PGPASSWORD", "PGPASSFILE"})
            env.remove(name);
        // Removing PGPASSFILE is not enough, since libpq would then look in the user's home
        // folder. Pointing it at a file that does not exist closes that source; it has to come
        // before the loop, where the password file case overrides it.
        env.insert("PGPASSFILE", dir->filePath("none"));
        for (const auto& [name, value] : c.env)
            env.insert(name, value);
        const RunResult r = RunDemo(target, env);
        EXPECT_EQ(r.exitCode, c.status) << r.err.toStdString();
        // Holds for the successful loads as well: the real password must not show up in progress
        // or warning messages either.
        EXPECT_FALSE(r.err.contains(pg.password));
    }
}

TEST(DemoDb, TellsItsVersionAndTheSchemaItUses) {
    const RunResult version = RunDemo({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // Compares the whole output, final newline included, so any extra line on standard output
    // fails the test.
    EXPECT_EQ(version.out, QStringLiteral("nmirbto-demo-db " NMIRBTO_TEST_VERSION "\n"));
    const RunResult help = RunDemo({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // In the build, the source tree's schema; installed, the install test checks the other.
    EXPECT_TRUE(help.out.endsWith(QStringLiteral("Esquema por omisión: %1/db/schema\n")
                                      .arg(QStringLiteral(NMIRBTO_SOURCE_DIR))))
        << help.out.toStdString();
    EXPECT_TRUE(help.out.contains("VELTRA_PG_PASSWORD"));
}

} // namespace
