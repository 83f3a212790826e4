// nmirbto-export's verification, totals and history, run as a scheduler runs it: each case a
// payroll database whose rows make the module write a file that breaks one rule, the finding on
// standard error and the exit status; the history on a temporary data folder, whole and damaged.
#include "support/HostProcess.h"
#include "support/TestDatabase.h"
#include "support/TestEnv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Company 1, one process, one employee hired in January 2024; the movements are each case's.
const char* const kBase = R"SQL(
INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (1, 'BRIVANTA S.A.S.');
INSERT INTO NM_NCIPR (COD_EMPR, COD_IPRO, NOM_IPRO) VALUES (1, 1, 'LIQUIDACION MENSUAL');
INSERT INTO GN_PAISE (COD_PAIS, NOM_PAIS) VALUES (169, 'COLOMBIA');
INSERT INTO GN_DIVIP (COD_PAIS, COD_DPTO, COD_MPIO, COD_LOCA, NOM_MPIO) VALUES
  (169, 11, 0, 0, 'BOGOTA D.C.'), (169, 11, 1, 0, 'BOGOTA');
INSERT INTO GN_RELDP (COD_PAIS, COD_DPTO, COD_MPIO, PAI_RELA, DTO_RELA, MPI_RELA) VALUES
  (169, 11, 1, '169', '11', '11001');
)SQL";

// Two 'A' movements (a "Parafiscales" run) of the monthly settlement, written credit account
// first (row 3), then the debit account (row 4): accounts, amount, COD_TREL, CCO_RELA.
QString Movements(const QString& debitAccount, const QString& creditAccount,
                  const QString& amount = QStringLiteral("2500000"),
                  const QString& trel = QStringLiteral("'900123456'"),
                  const QString& cco = QStringLiteral("'CC-101'")) {
    // The arguments go into the SQL as they stand, so text has to bring its own quotes, and an
    // expression such as 'CC-' || char(10) || '101' can be passed. Amount and third party serve
    // both movements, which therefore balance; the cost centre goes to the debit movement alone.
    // The last INSERT gives the credit account key 99. Passing all values to one arg() call keeps
    // a % inside a value from being replaced in turn.
    return QStringLiteral(
               "INSERT INTO NM_NCMOV (COD_EMPR, COD_CONT, FEC_PROC, COD_IPRO, COD_CONC, COD_CUEN, "
               "TIP_CONT, VAL_TRAN, NAT_TRAN, COD_TERC, COD_TREL, CCO_RELA, CAM_RELA) VALUES "
               "(1, 3, '2024-01-31 00:00:00', 1, 100, %1, 'A', %3, 'D', 900123456, %4, %5, 'S'), "
               "(1, 3, '2024-01-31 00:00:00', 1, 100, %2, 'A', %3, 'C', 900123456, %4, NULL, "
               "'S');\n"
               "INSERT INTO NM_NCMCO (COD_EMPR, COD_CONT, COD_CUEN, COD_CLAV) VALUES "
               "(1, 3, %2, '99');\n")
        .arg(debitAccount, creditAccount, amount, trel, cco);
}

// The same code goes into the employee, the contract and the third party, so the three rows belong
// together. It is put in without quotes and has to be digits. The hiring date, 15 January 2024,
// lies inside the range that Journal() asks for.
QString Employee(const QString& code) {
    return QStringLiteral(
               "INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, DIR_RESI, PAI_RESI, "
               "DTO_RESI, MPI_RESI, EEE_MAIL, TEL_FAXI, TEL_RESI, TEL_TRAB) VALUES "
               "(1, %1, 'ANA MARIA', 'RUIZ GOMEZ', 'CALLE 10 5-20', 169, 11, 1, '', '', '', '');\n"
               "INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, FEC_INGR) VALUES "
               "(1, %1, '2024-01-15 00:00:00');\n"
               "INSERT INTO GN_TERCE (COD_EMPR, COD_TERC, DIG_VERI) VALUES (1, %1, 7);\n")
        .arg(code);
}

using Result = testenv::HostResult;
using testenv::Show;

// Holds a folder but no database: each test builds the ones it needs with Database(). Runs within
// a test share the history under data, and a new test starts with none because it has a new
// folder.
struct BatchVerification : testing::Test {
    std::unique_ptr<QTemporaryDir> dir = testenv::NewTempDir();

    QString Path(const QString& name) const { return QDir(dir->path()).filePath(name); }
    // Has to agree with Run(), which points the data and state homes at the same data folder.
    // Changing one without the other would make the history tests look at a file the program does
    // not use.
    QString HistoryFile() const { return Path("data/veltra/historial.sqlite"); }

    // One subfolder for each name, so a test can hold several databases side by side. The common
    // rows go in first and the case's own after them.
    QString Database(const QString& name, const QString& sql) const {
        const QString folder = Path(name);
        QDir().mkpath(folder);
        return testdb::SqliteFromSchema(folder, QString::fromUtf8(kBase) + sql);
    }

    // Starts from this process's environment and then fixes what could change a result: the
    // locale, the place of the settings and the place of the history. A database password set on
    // the machine is removed, so it cannot reach the program.
    Result Run(const QStringList& args) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", testenv::PrivateRuntimeDir(dir->path()));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LC_ALL", "C.UTF-8");
        env.insert("XDG_CONFIG_HOME", Path("config"));
        env.insert("XDG_DATA_HOME", Path("data"));
        env.insert("XDG_STATE_HOME", Path("data"));
        env.remove("VELTRA_PG_PASSWORD");
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QDir(testenv::BinDir()).filePath("nmirbto-export"), args);
        EXPECT_TRUE(p.waitForStarted());
        return testenv::Finish(p);
    }

    // Tests change single values by position: 5 is the report, 7 the start date and 9 the end
    // date. Adding or moving an option here means changing those indexes too.
    QStringList Journal(const QString& db, const QString& out) const {
        return {"--db",   db,           "--company", "1",          "--report", "parafiscales",
                "--from", "2024-01-01", "--to",      "2024-01-31", "--out",    out};
    }
};

TEST_F(BatchVerification, EachRuleBrokenByAWrittenFile) {
    // The statuses follow the kind of finding: 4 when at least one is an error, 0 when there are
    // warnings alone. With journal false the row runs the partner file instead.
    struct Row {
        const char* name;
        QString sql;
        bool journal;
        int status;
        const char* finding; // as standard error says it
    };
    // Row 3 is the credit account's line and row 4 the debit account's, which explains the rows
    // named. '5105060101234567' has 16 characters and is the debit account, so it is reported in
    // row 4. ShortName is filled from key 99, which the credit account has, so it is reported in
    // row 3. 'CC-101-XYZ' has 10 characters against 8, and travels on the debit movement, row 4.
    const QList<Row> rows = {
        {"AccountCode over 15 characters", Movements("'5105060101234567'", "'23809501'"), true, 4,
         "f.csv, fila 4, columna AccountCode: 16 caracteres; SAP admite 15 (DI API "
         "JournalEntries_Lines.AccountCode (JDT1.Account)) (error)"},
        {"ShortName over 15 characters",
         Movements("'51050601'", "'23809501'", "2500000", "'9001234560123456'"), true, 4,
         "f.csv, fila 3, columna ShortName: 16 caracteres; SAP admite 15"},
        {"a line without AccountCode", Movements("''", "'23809501'"), true, 4,
         "f.csv, fila 3, columna AccountCode: la línea no tiene cuenta (error)"},
        // From 1E15 up the general format keeps its exponent; a millionth is written in digits.
        {"an amount in exponent notation",
         Movements("'51050601'", "'23809501'", "2500000000000000"), true, 4,
         "f.csv, fila 3, columna Debit: '2.5E15' está en notación exponencial (error)"},
        {"a millionth in plain digits", Movements("'51050601'", "'23809501'", "0.0000005"), true, 0,
         "f.csv, columna ShortName: 1 tercero va de las líneas de clave 99 como ShortName"},
        // A value holding a line break: quoted as written, and reported.
        {"a line break inside a value",
         Movements("'51050601'", "'23809501'", "2500000", "'900123456'",
                   "'CC-' || char(10) || "
                   "'101'"),
         true, 4,
         "f.csv, fila 4, columna ProjectCode: el valor tiene un salto de línea; el Data Transfer "
         "Workbench lee una línea por registro (error)"},
        {"ProjectCode over 8 characters is a warning",
         Movements("'51050601'", "'23809501'", "2500000", "'900123456'", "'CC-101-XYZ'"), true, 0,
         "f.csv, fila 4, columna ProjectCode: 10 caracteres; SAP admite 8"},
        {"a negative amount is a warning", Movements("'51050601'", "'23809501'", "-100"), true, 0,
         "f.csv, fila 3, columna Debit: importe negativo -100 (aviso)"},
        {"characters without a Windows-1252 letter are counted by the writer",
         Movements("'51050601'", "'23809501'", "100", "'900123456'", "'CC-Ł'"), true, 0,
         "f.csv: 1 carácter sin letra en Windows-1252 se escribió con la letra más cercana o '?' "
         "(aviso)"},
        {"the key-99 third parties must exist in SAP", Movements("'51050601'", "'23809501'"), true,
         0,
         "f.csv, columna ShortName: 1 tercero va de las líneas de clave 99 como ShortName: "
         "900123456"},
        {"CardCode over 15 characters", Employee("1234567890123"), false, 4,
         "f.csv, fila 3, columna CardCode: 16 caracteres; SAP admite 15 (DI API "
         "BusinessPartners.CardCode (OCRD.CardCode)) (error)"},
    };
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A folder and a database for each row, so the runs, all of the same month, do not count
        // as repetitions of one another.
        const QString folder = QStringLiteral("case%1").arg(++n);
        const QString db = Database(folder, r.sql);
        const QString out = QDir(Path(folder)).filePath("f.csv");
        QStringList args = Journal(db, out);
        // Index 5 is the value after --report in the list that Journal() returns.
        if (!r.journal)
            args[5] = QStringLiteral("registro-terceros");
        const Result result = Run(args);
        EXPECT_EQ(result.status, r.status) << Show(result);
        // The program's prefix is joined to the finding, so the match has to begin where the
        // message begins. Some rows give just the first part of the message and leave its end
        // open.
        EXPECT_TRUE(
            result.err.contains(QStringLiteral("nmirbto-export: ") + QString::fromUtf8(r.finding)))
            << Show(result);
        // Checked for status 4 as well: the verification reports on a file that has been written
        // and does not take it away.
        EXPECT_TRUE(QFileInfo::exists(out)) << Show(result);
        // A file SAP would reject ends with the count the window's headline says; no other has it.
        EXPECT_EQ(result.err.contains(QStringLiteral("SAP Business One rechazaría la importación")),
                  r.status == 4)
            << Show(result);
    }
}

// The headline counts faulty values, not rows of its table: an account over 15 characters on
// every debit line is AccountCode and ContraAccount of each, past the twenty listed rows.
TEST_F(BatchVerification, TheCountOfFaultyValuesOnStandardError) {
    QString sql;
    // i runs from 10 to 24, which makes 15 third parties, '900123410' to '900123424', and so 15
    // debit lines. The long account counts twice on each, as AccountCode and as ContraAccount: 15
    // x 2 = 30 errors in 2 rules. Starting at 10 keeps the codes the same length.
    for (int i = 10; i < 25; ++i) // a third party of its own: a line of its own
        sql += Movements("'5105060101234567'", "'23809501'", "1000",
                         QStringLiteral("'9001234%1'").arg(i));
    const QString db = Database("c", sql);
    const Result result = Run(Journal(db, Path("c/f.csv")));
    EXPECT_EQ(result.status, 4) << Show(result);
    EXPECT_TRUE(result.err.contains(QStringLiteral(
        "nmirbto-export: SAP Business One rechazaría la importación: 30 errores de verificación "
        "en 2 reglas\n")))
        << Show(result);
}

// A value with a comma is quoted by the writer: one column, no finding of its own.
TEST_F(BatchVerification, AQuotedCommaIsOneValue) {
    // 'CC,101' has 6 characters, within the 8 that ProjectCode admits, so the comma is the one
    // thing out of the ordinary in this value.
    const QString db =
        Database("q", Movements("'51050601'", "'23809501'", "2500000", "'900123456'", "'CC,101'"));
    const Result result = Run(Journal(db, Path("q/f.csv")));
    EXPECT_EQ(result.status, 0) << Show(result);
    EXPECT_TRUE(testenv::ReadFile(Path("q/f.csv")).contains(",\"CC,101\","));
    // The plural matters: the usual warning on key 99 says "columna ShortName", while a comma
    // taken as a separator would be reported as a number of "columnas".
    EXPECT_FALSE(result.err.contains(QStringLiteral("columnas"))) << Show(result);
}

TEST_F(BatchVerification, TotalsByAccountAndThirdParty) {
    // The amount has one decimal so that the tables show their fixed two places, 1234.50. The
    // credit account 23809501 is expected under Debit and the debit account under Credit.
    const QString db = Database("t", Movements("'51050601'", "'23809501'", "1234.5"));
    Result result = Run(Journal(db, Path("t/f.csv")) << "--totals");
    ASSERT_EQ(result.status, 0) << Show(result);
    // endsWith, because the closing message and the panel's lines come first on standard output
    // and the table after them.
    EXPECT_TRUE(
        result.out.endsWith(QStringLiteral("AccountCode  U_InfoCo01    Debit   Credit  Líneas\n"
                                           "23809501     900123456   1234.50     0.00       1\n"
                                           "51050601     900123456      0.00  1234.50       1\n"
                                           "TOTAL                    1234.50  1234.50       2\n")))
        << Show(result);
    // The second run of the same month brings a notice on standard error, but neither its status
    // nor its standard output changes.
    result = Run(Journal(db, Path("t/f.csv")) << "--totals=csv");
    ASSERT_EQ(result.status, 0) << Show(result);
    EXPECT_TRUE(result.out.endsWith(QStringLiteral("AccountCode,U_InfoCo01,Debit,Credit,Líneas\n"
                                                   "23809501,900123456,1234.50,0.00,1\n"
                                                   "51050601,900123456,0.00,1234.50,1\n"
                                                   "TOTAL,,1234.50,1234.50,2\n")))
        << Show(result);
    // A format that is not known is a usage error with status 2, not a silent return to the plain
    // table.
    result = Run(Journal(db, Path("t/f.csv")) << "--totals=xml");
    EXPECT_EQ(result.status, 2) << Show(result);
}

TEST_F(BatchVerification, TheSameMonthTwiceIsNamedAndNoDuplicateRefusesIt) {
    const QString db = Database("d", Movements("'51050601'", "'23809501'"));
    // With an empty history there is nothing to compare with, so the first run must give no
    // notice, and it must leave the history that the rest of this test depends on.
    Result first = Run(Journal(db, Path("d/enero.csv")));
    ASSERT_EQ(first.status, 0) << Show(first);
    EXPECT_FALSE(first.err.contains(QStringLiteral("Atención"))) << Show(first);
    ASSERT_TRUE(QFileInfo::exists(HistoryFile()));

    // Written under another file name: a repetition is known by what was run and not by where it
    // was written.
    Result second = Run(Journal(db, Path("d/enero-otra-vez.csv")));
    ASSERT_EQ(second.status, 0) << Show(second);
    // The moment of the first run depends on the clock, so it is matched by its form; the rest of
    // the sentence is fixed. Equal totals have to be named as equal.
    const QRegularExpression same(
        "nmirbto-export: Atención: la interfaz Parafiscales de la empresa 1 del 01/01/2024 al "
        "31/01/2024 ya se generó el \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d, con los mismos totales\n");
    EXPECT_TRUE(second.err.contains(same)) << Show(second);

    // Another amount in the same month: other totals, named as such.
    testdb::SqliteExec(db, "UPDATE NM_NCMOV SET VAL_TRAN = 10");
    // Both movements now hold 10, so the entry still balances and the difference lies in the
    // totals alone: 2500000.00 then, 10.00 now.
    Result third = Run(Journal(db, Path("d/enero-cambiado.csv")));
    EXPECT_TRUE(third.err.contains(QStringLiteral(
        ", con otros totales (entonces 2 líneas, Débito 2500000.00, Crédito 2500000.00; ahora 2 "
        "líneas, Débito 10.00, Crédito 10.00)")))
        << Show(third);

    // --no-duplicate: refused before anything is written, the old file left as it was.
    const QByteArray before = testenv::ReadFile(Path("d/enero.csv"));
    testdb::SqliteExec(db, "UPDATE NM_NCMOV SET VAL_TRAN = 20");
    // The amount was changed to 20 just before, so a rewritten enero.csv would have other bytes
    // than the ones kept in before. Equal bytes therefore prove that nothing was written.
    Result refused = Run(QStringList(Journal(db, Path("d/enero.csv"))) << "--no-duplicate");
    // A status of its own, 5, lets a scheduler tell a refused repetition from a module error, 1,
    // or a usage error, 2.
    EXPECT_EQ(refused.status, 5) << Show(refused);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("; --no-duplicate: no se escribió nada")))
        << Show(refused);
    EXPECT_EQ(testenv::ReadFile(Path("d/enero.csv")), before);
    EXPECT_EQ(refused.out, QString()) << Show(refused);

    // Another month goes through with --no-duplicate.
    QStringList february = Journal(db, Path("d/febrero.csv"));
    // Indexes 7 and 9 are the two dates of Journal(). February 2024 has 29 days.
    february[7] = QStringLiteral("2024-02-01");
    february[9] = QStringLiteral("2024-02-29");
    Result other = Run(february << "--no-duplicate");
    EXPECT_EQ(other.status, 1) << Show(other); // no movements in February: the module's error
    EXPECT_FALSE(other.err.contains(QStringLiteral("no-duplicate"))) << Show(other);

    // Three entries are expected for January, from the first, second and third runs. The refused
    // run and the February run without movements wrote no files and leave none.
    Result list = Run({"--history"});
    ASSERT_EQ(list.status, 0) << Show(list);
    EXPECT_EQ(list.out.count(QStringLiteral("empresa 1  Parafiscales  del 01/01/2024 al "
                                            "31/01/2024")),
              3)
        << Show(list);
    EXPECT_TRUE(list.out.contains(Path("d/enero.csv") + QStringLiteral("  ")));
    EXPECT_TRUE(list.out.contains(
        QRegularExpression(QStringLiteral("ENCABEZADO_enero\\.csv  \\d+ bytes  1 línea  sha256 "))))
        << Show(list);
    // enero.csv still holds the bytes of the first run, so the hash worked out here has to be the
    // one recorded then.
    EXPECT_TRUE(list.out.contains(
        QString::fromLatin1(QCryptographicHash::hash(before, QCryptographicHash::Sha256).toHex())));
}

// --history lists the last 200 runs, the latest last, and --history=all every one.
TEST_F(BatchVerification, TheHistoryListsTheLastRunsUnlessAll) {
    const QString db = Database("d", Movements("'51050601'", "'23809501'"));
    // This run leaves entry 1, from which the INSERT below makes entries 2 to 250 with the same
    // values, far faster than running the program that many times.
    ASSERT_EQ(Run(Journal(db, Path("d/enero.csv"))).status, 0);
    // 249 more runs like the first, each with its two files.
    testdb::SqliteExec(HistoryFile(), R"SQL(
WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 250)
INSERT INTO corridas (id, momento, programa, empresa, reporte, desde, hasta, prototipo, filtros,
                      lineas, totales_conocidos, debito, credito)
  SELECT i, momento, programa, empresa, reporte, desde, hasta, prototipo, filtros, lineas,
         totales_conocidos, debito, credito FROM corridas, n WHERE id = 1;
INSERT INTO archivos (corrida, orden, ruta, bytes, sha256, lineas)
  SELECT c.id, a.orden, a.ruta, a.bytes, a.sha256, a.lineas FROM archivos a, corridas c
  WHERE a.corrida = 1 AND c.id > 1;
)SQL");
    // An entry is recognized by a number at the start of a line followed by two spaces.
    // MultilineOption makes ^ match at each line and not just at the start of the text.
    const QRegularExpression run(QStringLiteral("^(\\d+)  "), QRegularExpression::MultilineOption);
    const auto ids = [&](const QString& out) {
        QList<int> found;
        for (auto it = run.globalMatch(out); it.hasNext();)
            found << it.next().captured(1).toInt();
        return found;
    };
    struct Case {
        QStringList args;
        int first, last, count;
    };
    // Of 250 entries, the last 200 are 251 - 200 = 51 up to 250. Checking the first and the last
    // id as well as the count shows both which ones are kept and that the latest comes last.
    for (const Case& c :
         {Case{{"--history"}, 51, 250, 200}, Case{{"--history=all"}, 1, 250, 250}}) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result list = Run(c.args);
        ASSERT_EQ(list.status, 0) << Show(list);
        const QList<int> listed = ids(list.out);
        // Asserted, because first() and last() below must not be called on an empty list.
        ASSERT_EQ(listed.size(), c.count);
        EXPECT_EQ(listed.first(), c.first);
        EXPECT_EQ(listed.last(), c.last);
        // Each run has its journal and its heading file, so 400 hashes are expected for the last
        // 200 runs and 500 for all.
        EXPECT_EQ(list.out.count(QStringLiteral("sha256 ")), 2 * c.count);
    }
    const Result wrong = Run({"--history=todas"});
    EXPECT_EQ(wrong.status, 2) << Show(wrong);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("--history lleva all o nada, no 'todas'")))
        << Show(wrong);
}

// The same month on a test copy of the payroll is another database: no warning that the real
// run was "generated with other totals", and --no-duplicate lets the real run through. The
// history names each run's database.
TEST_F(BatchVerification, RunsOfAnotherDatabaseAreNoRepetition) {
    const QString real = Database("real", Movements("'51050601'", "'23809501'"));
    // The copy is made before any run, so it has the same company, month and rows, and differs
    // from the real database in its place on disk. The amount is changed afterwards, so the totals
    // differ too.
    const QString copy = Path("prueba/payroll.sqlite");
    ASSERT_TRUE(QDir().mkpath(Path("prueba")));
    ASSERT_TRUE(QFile::copy(real, copy));
    testdb::SqliteExec(copy, "UPDATE NM_NCMOV SET VAL_TRAN = 10");
    Result test = Run(Journal(copy, Path("prueba/enero.csv")));
    ASSERT_EQ(test.status, 0) << Show(test);
    // The order matters: the test copy's run is already in the history when the real one asks for
    // --no-duplicate, so a comparison by company and month alone would refuse it.
    Result run = Run(QStringList(Journal(real, Path("real/enero.csv"))) << "--no-duplicate");
    EXPECT_EQ(run.status, 0) << Show(run);
    EXPECT_FALSE(run.err.contains(QStringLiteral("Atención"))) << Show(run);
    // Now the real database has its run: the next one is refused.
    Result again = Run(QStringList(Journal(real, Path("real/enero-2.csv"))) << "--no-duplicate");
    EXPECT_EQ(again.status, 5) << Show(again);
    Result list = Run({"--history"});
    ASSERT_EQ(list.status, 0) << Show(list);
    // canonicalFilePath resolves symbolic links, so the comparison holds even where the temporary
    // folder is reached through one.
    for (const QString& file : {copy, real})
        EXPECT_TRUE(list.out.contains(QStringLiteral("(nmirbto-export)  SQLite ") +
                                      QFileInfo(file).canonicalFilePath() +
                                      QStringLiteral(" (dispositivo ")))
            << Show(list);
}

// The history never stops a run: a damaged file is reported, in Spanish with its cause, and left
// as it was.
TEST_F(BatchVerification, ADamagedHistoryIsReportedAndTheRunGoesOn) {
    const QString db = Database("h", Movements("'51050601'", "'23809501'"));
    // A history of one run, cut after its first page: the table's own pages are gone.
    ASSERT_EQ(Run(Journal(db, Path("h/g.csv"))).status, 0);
    // The first 4096 bytes keep the SQLite header, so the file is still recognized as a database
    // and fails later, for the pages that are gone. That gives another cause than the bytes
    // without a header in the first case.
    const QByteArray cut = testenv::ReadFile(HistoryFile()).left(4096);
    QFile::remove(HistoryFile());
    struct Case {
        const char* name;
        QByteArray bytes; // empty: a folder in its place
        QString cause;
    };
    // An empty bytes value chooses the folder, so cut must not be empty or its case would silently
    // become the third one.
    const Case cases[] = {
        {"not a database", QByteArray(8192, '\x5a'), "el archivo no es una base de datos"},
        {"cut short", cut, "el archivo está dañado"},
        {"a folder", QByteArray(), "no se puede abrir el archivo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left a file or a folder at this path, and each needs its own
        // way of removal. The parent folder is then made again if needed, ready for what this case
        // puts there.
        QDir(HistoryFile()).removeRecursively();
        QFile::remove(HistoryFile());
        QDir().mkpath(QFileInfo(HistoryFile()).absolutePath());
        if (c.bytes.isEmpty())
            ASSERT_TRUE(QDir().mkpath(HistoryFile()));
        else
            testenv::WriteFile(HistoryFile(), c.bytes);
        // Both with and without --no-duplicate: a history that cannot be read proves no
        // repetition, so the option must not turn the damage into a refusal.
        for (const QStringList& extra : {QStringList(), QStringList{"--no-duplicate"}}) {
            SCOPED_TRACE(extra.join(' ').toStdString());
            // Removed before each run, so that the file found at the end was written by this run
            // and not by the one before.
            QFile::remove(Path("h/f.csv"));
            const Result result = Run(Journal(db, Path("h/f.csv")) + extra);
            EXPECT_EQ(result.status, 0) << Show(result);
            EXPECT_TRUE(result.out.contains(QStringLiteral("· cuadra"))) << Show(result);
            EXPECT_TRUE(result.err.contains(QStringLiteral("el historial de corridas ") +
                                            HistoryFile() + QStringLiteral(" no se pudo usar: ") +
                                            c.cause))
                << Show(result);
            // These are words of SQLite's own English messages. None of them may come through,
            // which would happen if its text were passed on beside the Spanish cause.
            EXPECT_FALSE(result.err.contains(
                QRegularExpression(QStringLiteral("database|malformed|unable|disk I/O|locked"))))
                << Show(result);
            EXPECT_TRUE(QFileInfo::exists(Path("h/f.csv")));
        }
        // Looked at after both runs: neither may have replaced, repaired or emptied what was in
        // the history's place.
        if (c.bytes.isEmpty())
            EXPECT_TRUE(QFileInfo(HistoryFile()).isDir());
        else
            EXPECT_EQ(testenv::ReadFile(HistoryFile()), c.bytes);
        // Here the history is the whole request, so the same damage that a run just reports ends
        // --history with status 1.
        const Result list = Run({"--history"});
        EXPECT_EQ(list.status, 1) << Show(list);
    }
}

} // namespace
