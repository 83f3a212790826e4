// nmirbto-export as a scheduler runs it: a process on a small payroll database, with its exit
// status, what it prints on standard output and standard error, and the files it leaves.
#include "support/HostProcess.h"
#include "support/TestDatabase.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <pty.h>
#include <unistd.h>

namespace {

// Company 1. January 2024: the worked example of the journal lines (two 'N' movements of the
// monthly settlement, account keys 10 and 99), a pair of movements of concept 900, which
// prototype 5 holds, and an unbalanced pair of 'A' movements. One employee hired in January.
const char* const kFixture = R"SQL(
INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (1, 'BRIVANTA S.A.S.');
INSERT INTO NM_NCIPR (COD_EMPR, COD_IPRO, NOM_IPRO) VALUES (1, 1, 'LIQUIDACION MENSUAL');
INSERT INTO NM_TPROT (COD_EMPR, COD_PROT, NOM_PROT) VALUES (1, 5, 'EMBARGOS Y LIBRANZAS');
INSERT INTO NM_PROTO (COD_EMPR, COD_PROT, COD_CONC) VALUES (1, 5, 900);
INSERT INTO NM_NCMOV (COD_EMPR, COD_CONT, FEC_PROC, COD_IPRO, COD_CONC, COD_CUEN, TIP_CONT,
                      VAL_TRAN, NAT_TRAN, COD_TERC, COD_TREL, CCO_RELA, CAM_RELA) VALUES
  (1, 3, '2024-01-31 00:00:00', 1, 100, '51050601', 'N', 2500000, 'D', 900123456, '900123456',
   'CC-101', 'SUELDO'),
  (1, 3, '2024-01-31 00:00:00', 1, 100, '23809501', 'N', 2500000, 'C', 900123456, '900123456',
   NULL, 'SUELDO'),
  (1, 3, '2024-01-31 00:00:00', 1, 900, '51059501', 'N', 150000, 'D', 800111222, '800111222',
   'CC-101', 'EMBARGO'),
  (1, 3, '2024-01-31 00:00:00', 1, 900, '23803001', 'N', 150000, 'C', 800111222, '800111222',
   NULL, 'EMBARGO'),
  (1, 4, '2024-01-31 00:00:00', 1, 300, '51057001', 'A', 100000, 'D', 860007336, '860007336',
   'CC-101', 'CAJA'),
  (1, 4, '2024-01-31 00:00:00', 1, 300, '23700501', 'A', 99999.5, 'C', 860007336, '860007336',
   NULL, 'CAJA');
INSERT INTO NM_NCMCO (COD_EMPR, COD_CONT, COD_CUEN, COD_CLAV) VALUES
  (1, 3, '51050601', '10'), (1, 3, '23809501', '99');
INSERT INTO GN_PAISE (COD_PAIS, NOM_PAIS) VALUES (169, 'COLOMBIA');
INSERT INTO GN_DIVIP (COD_PAIS, COD_DPTO, COD_MPIO, COD_LOCA, NOM_MPIO) VALUES
  (169, 11, 0, 0, 'BOGOTA D.C.'), (169, 11, 1, 0, 'BOGOTA');
INSERT INTO GN_RELDP (COD_PAIS, COD_DPTO, COD_MPIO, PAI_RELA, DTO_RELA, MPI_RELA) VALUES
  (169, 11, 1, '169', '11', '11001');
INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, DIR_RESI, PAI_RESI, DTO_RESI,
                      MPI_RESI, EEE_MAIL, TEL_FAXI, TEL_RESI, TEL_TRAB) VALUES
  (1, 1020304050, 'ANA MARIA', 'RUIZ GOMEZ', 'CALLE 10 5-20', 169, 11, 1, 'ana@example.com', '',
   '6011234', '');
INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, FEC_INGR) VALUES (1, 1020304050, '2024-01-15 00:00:00');
INSERT INTO GN_TERCE (COD_EMPR, COD_TERC, DIG_VERI) VALUES (1, 1020304050, 7);
)SQL";

using Result = testenv::HostResult;
using testenv::Show;

// Googletest builds a new fixture object for each test, so the folder, the database and any
// settings or history left in them are not shared between tests. Members are initialized in the
// order they are declared: dir has to stay ahead of db, whose initializer reads dir->path().
struct BatchHost : testing::Test {
    std::unique_ptr<QTemporaryDir> dir = testenv::NewTempDir();
    QString db = testdb::SqliteFromSchema(dir->path(), QString::fromUtf8(kFixture));

    static QString Program() { return QDir(testenv::BinDir()).filePath("nmirbto-export"); }

    // Joins the name to the temporary folder and creates nothing, so a test that needs a subfolder
    // such as config/veltra has to call mkpath first.
    QString Path(const QString& name) const { return QDir(dir->path()).filePath(name); }

    // Returned by value: a test may insert or remove variables and pass the result to Run without
    // changing what the next run gets.
    QProcessEnvironment Environment() const { return testenv::SchedulerEnvironment(dir->path()); }

    Result Run(const QStringList& args) const { return Run(args, Environment()); }
    Result Run(const QStringList& args, const QProcessEnvironment& env) const {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(Program(), args);
        // An EXPECT and not an ASSERT, because the ASSERT macros return without a value and do not
        // compile in a function that returns a Result. After a failed start the code therefore
        // still goes on to Finish.
        EXPECT_TRUE(p.waitForStarted());
        return testenv::Finish(p);
    }

    // Kept apart from January() so that a test can leave out or replace one half: the
    // settings-file runs pass no session, and the run whose start is after its end passes its own
    // dates.
    QStringList Session() const { return {"--db", db, "--company", "1"}; }
    // The fixture's movements are all dated 31 January at midnight, so the figures the tests
    // expect rest on the end date being part of the range.
    QStringList January() const { return {"--from", "2024-01-01", "--to", "2024-01-31"}; }
};

TEST_F(BatchHost, RunsThatWriteTheirFiles) {
    // An argument beginning with @ stands for a file in the temporary folder, whose path is not
    // known until the fixture exists. stderrPart has to be an empty string and not nullptr when
    // nothing is expected, since the loop reads its first character.
    struct Row {
        const char* name;
        QStringList args;
        const char* file; // the lines or partner file, in the temporary folder
        int status;
        QStringList stdoutLines; // the closing message, then the status panel's two lines
        const char* stderrPart;  // empty: nothing on standard error
    };
    // The two pairs of 'N' movements tell the reports apart: prototype 5 holds concept 900, so
    // Nómina keeps the pair of 2500000 and Terceros the pair of 150000. A 'D' movement is expected
    // under Crédito and a 'C' under Débito: the filter on 5105 leaves the 'D' movement alone,
    // hence Débito 0 and Crédito 2500000. Parafiscales takes the 'A' pair, 100000 against 99999.5,
    // and ends with 3.
    const Row rows[] = {
        {"Nómina leaves out the prototype's concepts",
         {"--report", "nomina", "--prototype", "5", "--out", "@nomina.csv"},
         "nomina.csv",
         0,
         {"Interfaz Nómina generada exitosamente", "Archivos: ENCABEZADO_nomina.csv, nomina.csv",
          "2 líneas · Débito 2500000 · Crédito 2500000 · cuadra"},
         // The verification's one warning: the key-99 line names a third party as ShortName.
         "nmirbto-export: nomina.csv, columna ShortName: 1 tercero va de las líneas de clave 99 "
         "como ShortName: 900123456; deben existir ya como socios de negocio en SAP (el archivo "
         "de terceros no los crea) (aviso)\n"},
        {"Terceros keeps only the prototype's concepts, report given by its caption",
         {"--report", "Terceros", "--prototype", "5", "--out", "@terceros.csv"},
         "terceros.csv",
         0,
         {"Interfaz Terceros generada exitosamente",
          "Archivos: ENCABEZADO_terceros.csv, terceros.csv",
          "2 líneas · Débito 150000 · Crédito 150000 · cuadra"},
         ""},
        {"a filter typed into the query-by-example narrows the run",
         {"--report", "nomina", "--prototype", "5", "--filter", "cod_cuen begins 5105", "--out",
          "@debito.csv"},
         "debito.csv",
         3,
         {"Interfaz Nómina generada exitosamente", "Archivos: ENCABEZADO_debito.csv, debito.csv",
          "1 línea · Débito 0 · Crédito 2500000 · NO CUADRA"},
         "nmirbto-export: Débito y Crédito no cuadran: SAP Business One rechaza un asiento "
         "descuadrado"},
        {"an unbalanced entry with a fraction, file named without extension",
         {"--report", "parafiscales", "--out", "@parafiscales"},
         "parafiscales.csv",
         3,
         {"Interfaz Parafiscales generada exitosamente",
          "Archivos: ENCABEZADO_parafiscales.csv, parafiscales.csv",
          "2 líneas · Débito 99999.5 · Crédito 100000 · NO CUADRA"},
         "no cuadran"},
        {"the partner file",
         {"--report", "registro-terceros", "--out", "@terceros-sap.csv"},
         "terceros-sap.csv",
         0,
         {"Registro de terceros SAP creado exitosamente", "Archivo: terceros-sap.csv",
          "1 tercero registrado de 1 empleado contratado"},
         ""},
    };
    // The rows share one folder and so one history. Each has an output name of its own, so a file
    // from an earlier row cannot satisfy the existence checks. A row that expects an empty
    // standard error has to be the first run of its report here, or the notice of a repeated month
    // would appear.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QStringList args = Session() + January();
        for (const QString& a : r.args)
            args << (a.startsWith(u'@') ? Path(a.mid(1)) : a); // @name: a file of the test
        const Result result = Run(args);
        // Status and file are asserted, which ends the whole test at the first row that fails,
        // because the checks below read that file and mean little without it.
        ASSERT_EQ(result.status, r.status) << Show(result);
        const QString file = Path(QString::fromUtf8(r.file));
        ASSERT_TRUE(QFileInfo::exists(file)) << Show(result);
        // Compared whole, with the final line break: the closing message and the panel's two lines
        // are all that standard output may hold.
        EXPECT_EQ(result.out, r.stdoutLines.join(u'\n') + u'\n') << Show(result);
        if (*r.stderrPart) {
            EXPECT_TRUE(result.err.contains(QString::fromUtf8(r.stderrPart))) << Show(result);
        } else {
            EXPECT_EQ(result.err, QString()) << Show(result);
        }
        // The second expected line tells the kind of run. A journal lists "Archivos:", in the
        // plural, because it writes a heading file as well; the partner file's line starts
        // "Archivo:" and does not match.
        const bool journal = r.stdoutLines[1].startsWith("Archivos:");
        // Checks both directions: the heading file must exist for a journal and must not for the
        // partner file. Its name comes from the final file name, so --out parafiscales gives
        // ENCABEZADO_parafiscales.csv, extension included.
        EXPECT_EQ(QFileInfo::exists(Path("ENCABEZADO_" + QFileInfo(file).fileName())), journal);
        if (journal) {
            EXPECT_TRUE(testenv::ReadFile(file).startsWith("RecordKey,LineNum,ContraAccount"));
        }
    }
}

// Under es_CO (d/MM/yy) and en_US (M/d/yy) a date of 1924 was typed with two year digits and
// read back as 2024, writing January 2024's file for a January 1924 run. Each locale is named.
TEST_F(BatchHost, ADateKeepsItsCenturyUnderEveryLocale) {
    // LC_ALL takes precedence over LANG and the other LC_ variables, so setting it alone decides
    // the locale, whatever the base environment holds.
    for (const char* locale : {"C.UTF-8", "es_CO.UTF-8", "en_US.UTF-8", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        QProcessEnvironment env = Environment();
        env.insert("LC_ALL", locale);
        const QString out = Path(QStringLiteral("siglo-%1.csv").arg(locale));
        // January() is not used, as the dates are the subject here. The fixture has nothing in
        // 1924, so a run that keeps the century finds no movements.
        const Result result =
            Run(Session() + QStringList{"--from", "1924-01-01", "--to", "1924-01-31", "--report",
                                        "parafiscales", "--out", out},
                env);
        // Status 1 is what tells the centuries apart: had the dates been read as 2024, the
        // unbalanced 'A' pair would have been found and the run would have ended with 3 and a
        // file.
        EXPECT_EQ(result.status, 1) << Show(result);
        EXPECT_TRUE(result.err.contains("No ha seleccionado ningún registro para procesar"))
            << Show(result);
        EXPECT_FALSE(QFileInfo::exists(out)) << Show(result);
    }
}

// A company the database does not hold is refused at start, naming the ones there are, as a
// wrong option is: status 2 and nothing written.
TEST_F(BatchHost, ACompanyThatIsNotThereIsAUsageError) {
    const QString settings = Path("config/veltra/conexion.ini");
    // session holds the options that name database and company, and code is the company as the
    // message must repeat it.
    struct Row {
        const char* name;
        QStringList session;
        const char* code;
    };
    // 65537 is 65536 + 1: cut to 16 bits it would become 1, the company that exists, and the run
    // would go through. 0 and -1 check that such a code is refused as a company and not taken as
    // none given. The last row has no session at all, so database and company come from the
    // settings file.
    const Row rows[] = {
        {"--company 3", {"--db", db, "--company", "3"}, "3"},
        {"--company 0", {"--db", db, "--company", "0"}, "0"},
        {"--company -1", {"--db", db, "--company", "-1"}, "-1"},
        {"--company 65537", {"--db", db, "--company", "65537"}, "65537"},
        {"Empresa=9 in the settings file", {}, "9"},
    };
    // The settings file is in place for all the rows. In the first four it also shows that
    // --company wins over Empresa=9, since the message has to name the code of the command line.
    QDir().mkpath(QFileInfo(settings).path());
    testenv::WriteFile(
        settings,
        QStringLiteral("[Conexion]\nMotor=sqlite\nArchivo=%1\nEmpresa=9\n").arg(db).toUtf8());
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QString out = Path("empresa.csv");
        const Result result =
            Run(r.session + January() + QStringList{"--report", "parafiscales", "--out", out});
        EXPECT_EQ(result.status, 2) << Show(result);
        // The whole of standard error is compared, so the refusal has to be one line with nothing
        // before or after it.
        EXPECT_EQ(result.err, QStringLiteral("nmirbto-export: La empresa %1 no existe en la base; "
                                             "hay: 1 BRIVANTA S.A.S.\n")
                                  .arg(r.code))
            << Show(result);
        EXPECT_FALSE(QFileInfo::exists(out));
        // The heading file is a separate file, so its absence is checked on its own. Sharing one
        // output name between the rows is fine because none of them may write it.
        EXPECT_FALSE(QFileInfo::exists(Path("ENCABEZADO_empresa.csv")));
    }
}

// Amounts as the engine sums them: float noise beside 2e10, an amount no exact total holds, and
// totals 0.004 apart, against the precision of the command line and of the settings file. The
// exit tells the balance: 0 when it is shown, 3 when the files are written but it is not.
const char* const kAmounts = R"SQL(
INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (1, 'BRIVANTA S.A.S.');
INSERT INTO NM_NCIPR (COD_EMPR, COD_IPRO, NOM_IPRO) VALUES (1, 1, 'LIQUIDACION MENSUAL');
INSERT INTO NM_NCMOV (COD_EMPR, COD_CONT, FEC_PROC, COD_IPRO, COD_CONC, COD_CUEN, TIP_CONT,
                      VAL_TRAN, NAT_TRAN, COD_TERC, COD_TREL, CCO_RELA, CAM_RELA) VALUES
  (1, 4, '2024-01-31 00:00:00', 1, 1, '51050101', 'A', 0.1, 'D', 1, 'T', NULL, 'X'),
  (1, 4, '2024-01-31 00:00:00', 1, 2, '51050101', 'A', 0.2, 'D', 1, 'T', NULL, 'X'),
  (1, 4, '2024-01-31 00:00:00', 1, 3, '51050101', 'A', -0.3, 'D', 1, 'T', NULL, 'X'),
  (1, 4, '2024-01-31 00:00:00', 1, 1, '51050201', 'A', 100.1, 'D', 1, 'T', NULL, 'X'),
  (1, 4, '2024-01-31 00:00:00', 1, 2, '51050201', 'A', 200.2, 'D', 1, 'T', NULL, 'X'),
  (1, 4, '2024-01-31 00:00:00', 1, 3, '51050201', 'A', -300.3, 'D', 1, 'T', NULL, 'X'),
  (1, 4, '2024-01-31 00:00:00', 1, 1, '51050301', 'A', 2e10, 'D', 1, 'T', NULL, 'X'),
  (1, 4, '2024-01-31 00:00:00', 1, 1, '23700501', 'A', 2e10, 'C', 1, 'T', NULL, 'X'),
  (1, 5, '2024-01-31 00:00:00', 1, 1, '51051001', 'S', 1e308, 'D', 1, 'T', NULL, 'X'),
  (1, 5, '2024-01-31 00:00:00', 1, 1, '23701001', 'S', 1e308, 'C', 1, 'T', NULL, 'X'),
  (1, 6, '2024-01-31 00:00:00', 1, 1, '51052001', 'P', 1000.004, 'D', 1, 'T', NULL, 'X'),
  (1, 6, '2024-01-31 00:00:00', 1, 1, '23702001', 'P', 1000, 'C', 1, 'T', NULL, 'X');
)SQL";

// Each contract type in kAmounts feeds one report: 'A' Parafiscales, 'S' Seguridad Social, 'P'
// Provisiones. That lets three unrelated sets of amounts live in one database without touching
// each other's totals.
TEST_F(BatchHost, TheExitTellsTheBalanceAtThePrecision) {
    // The fixture has already built its own database in the temporary folder itself, so this
    // second one gets a subfolder.
    QDir().mkpath(Path("importes"));
    const QString amounts = testdb::SqliteFromSchema(Path("importes"), QString::fromUtf8(kAmounts));
    // Rewrites the whole settings file on each call. The argument is appended as it is, so it has
    // to be a complete line with its line break. The QFile is closed, and its buffer written out,
    // when the lambda returns, which is before the program starts.
    auto settings = [&](const QString& decimals) {
        QDir().mkpath(Path("config/veltra"));
        QFile f(Path("config/veltra/conexion.ini"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(
            ("[Conexion]\nMotor=sqlite\nArchivo=" + amounts + "\nEmpresa=1\n" + decimals).toUtf8());
    };
    // The two "nothing" values differ: settingsLine is tested as a pointer, so it has to be
    // nullptr to choose the command line, while stderrPart is tested by its first character and
    // has to be an empty string.
    struct Row {
        const char* name;
        const char* settingsLine; // nullptr: no settings file; the command line names the database
        QStringList args;
        int status;
        const char* figures;
        const char* stderrPart; // empty: nothing on standard error
    };
    // In Parafiscales, movements of one account are summed into one line: eight movements give
    // four lines. 0.1 + 0.2 - 0.3 in doubles leaves about 5.6E-17 and not zero, which must not
    // upset the balance of 2E10. 1E308 still fits a double, so the files are written, but the
    // totals are withheld and the status is 3. For Provisiones, 1000.004 against 1000 is equal at
    // two places and differs at three.
    const Row rows[] = {
        {"noise beside 2e10 balances",
         nullptr,
         {"--report", "parafiscales"},
         0,
         "4 líneas · Débito 20000000000 · Crédito 20000000000 · cuadra",
         ""},
        {"1E308: written, totals not available",
         nullptr,
         {"--report", "seguridad-social"},
         3,
         "2 líneas · Débito y Crédito: totales no disponibles (un importe pasa de lo que se suma "
         "con exactitud)",
         "los totales Débito y Crédito no se pudieron sumar"},
        {"0.004 apart balances at 2 places",
         nullptr,
         {"--report", "provisiones"},
         0,
         "2 líneas · Débito 1000 · Crédito 1000 · cuadra",
         ""},
        {"not at 3",
         nullptr,
         {"--report", "provisiones", "--decimals", "3"},
         3,
         "2 líneas · Débito 1000 · Crédito 1000.004 · NO CUADRA",
         "no cuadran"},
        {"the settings file's precision",
         "Decimales=3\n",
         {"--report", "provisiones"},
         3,
         "2 líneas · Débito 1000 · Crédito 1000.004 · NO CUADRA",
         "no cuadran"},
        {"the command line's over the settings file's",
         "Decimales=3\n",
         {"--report", "provisiones", "--decimals", "2"},
         0,
         "2 líneas · Débito 1000 · Crédito 1000 · cuadra",
         ""},
    };
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The counter gives each row its own file, importes1.csv to importes6.csv, so the
        // existence check at the end of the loop speaks of that row.
        const QString out = Path(QStringLiteral("importes%1.csv").arg(++n));
        QStringList args = r.args + January() + QStringList{"--out", out};
        // With a settings line the database and company options are left out, so the program has
        // to take both from the file and not just the precision.
        if (r.settingsLine)
            settings(QString::fromLatin1(r.settingsLine));
        else
            args = QStringList{"--db", amounts, "--company", "1"} + args;
        const Result result = Run(args);
        // Without this a "Decimales=3" would stay behind for the next row and for the runs after
        // the loop, which count on there being no settings file. Removing a file that is not there
        // just returns false.
        QFile::remove(Path("config/veltra/conexion.ini"));
        // Each row runs the same month again: no history, so no warning of a second run.
        QDir(Path("data")).removeRecursively();
        EXPECT_EQ(result.status, r.status) << Show(result);
        // The line break after the figures pins the end of the line, so extra text after "cuadra"
        // would not match.
        EXPECT_TRUE(result.out.contains(QString::fromUtf8(r.figures) + u'\n')) << Show(result);
        if (*r.stderrPart)
            EXPECT_TRUE(result.err.contains(QString::fromUtf8(r.stderrPart))) << Show(result);
        else
            EXPECT_EQ(result.err, QString()) << Show(result);
        EXPECT_TRUE(QFileInfo::exists(out));
    }

    // One value above the range of 0 to 6, one below it, one that is no number, an empty one and
    // one that is not whole. The fixture has no 'P' movements, so a Provisiones run that got as
    // far as the data would end with 1: status 2 shows that the option was refused first.
    for (const char* bad : {"7", "-1", "x", "", "2.5"}) {
        SCOPED_TRACE(bad);
        const Result result = Run(Session() + January() +
                                  QStringList{"--report", "provisiones", "--decimals",
                                              QString::fromLatin1(bad), "--out", Path("no.csv")});
        EXPECT_EQ(result.status, 2) << Show(result);
        EXPECT_TRUE(result.err.contains("--decimals lleva un número de decimales de 0 a 6"))
            << Show(result);
    }
    // The same rule for the settings file. The program is given no session, so the file also
    // supplies the database, and the message quotes the value found there.
    settings("Decimales=siete\n");
    const Result badFile =
        Run(January() + QStringList{"--report", "provisiones", "--out", Path("no.csv")});
    EXPECT_EQ(badFile.status, 2) << Show(badFile);
    EXPECT_TRUE(badFile.err.contains("Decimales lleva un número de decimales de 0 a 6, no "
                                     "'siete'"))
        << Show(badFile);
    // One check covers the five refused options and the refused settings file, as all six runs
    // name the same output.
    EXPECT_FALSE(QFileInfo::exists(Path("no.csv")));
}

// A value of the query-by-example that reads "order by" is a value: the run goes through, and the
// fixture's unbalanced Parafiscales entry says so with 3.
TEST_F(BatchHost, AFilterValueThatReadsOrderBy) {
    // Both 'A' movements carry CAM_RELA 'CAJA', so the first filter is true for both and drops
    // nothing. The second keeps account 51057001 alone, the 'D' movement of 100000, which is shown
    // under Crédito with Débito 0: one line, unbalanced. The two filters have to hold together.
    const Result result =
        Run(Session() + January() +
            QStringList{"--report", "parafiscales", "--filter", "CAM_RELA <> order by", "--filter",
                        "COD_CUEN begins 5105", "--out", Path("orden.csv")});
    EXPECT_EQ(result.status, 3) << Show(result);
    EXPECT_TRUE(result.out.contains("1 línea · Débito 0 · Crédito 100000 · NO CUADRA\n"))
        << Show(result);
}

TEST_F(BatchHost, TheModulesErrorsEndTheRunWithStatusOne) {
    struct Row {
        const char* name;
        QStringList args;
        const char* stderrPart;
    };
    // The fixture has no 'P' movement for Provisiones, and company 1 has prototype 5 but not 77.
    // These options are well formed, so the refusal comes with status 1 and not with the 2 of a
    // usage error.
    const Row rows[] = {
        {"nothing to post",
         {"--report", "provisiones"},
         "ERROR: No hay registros de movimientos contables que cumplan con los parámetros"},
        {"start after end",
         {"--report", "parafiscales", "--from", "2024-02-01", "--to", "2024-01-31"},
         "La fecha inicial no puede ser mayor a la fecha final"},
        {"a prototype the company does not have",
         {"--report", "nomina", "--prototype", "77"},
         "No ha seleccionado ningún prototipo para validar los Terceros..."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A file of the same name from an earlier run stays as it was.
        const QString out = Path("anterior.csv");
        testenv::WriteFile(out, "CONTENIDO ANTERIOR\r\n");
        QStringList args = Session();
        // A row that brings its own dates replaces January() and does not add to it, so --from and
        // --to appear once in the command.
        if (!r.args.contains("--from"))
            args << January();
        args << r.args << "--out" << out;
        const Result result = Run(args);
        EXPECT_EQ(result.status, 1) << Show(result);
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(r.stderrPart))) << Show(result);
        // Neither the closing message nor the list of files may be printed, since a scheduler's
        // log would then read as a finished run.
        EXPECT_FALSE(result.out.contains("exitosamente")) << Show(result);
        EXPECT_FALSE(result.out.contains("Archivos:")) << Show(result);
        EXPECT_EQ(testenv::ReadFile(out), QByteArray("CONTENIDO ANTERIOR\r\n"));
        // No heading file was put there beforehand, so finding one would mean that this run had
        // written it.
        EXPECT_FALSE(QFileInfo::exists(Path("ENCABEZADO_anterior.csv")));
    }
}

// VAL_TRAN is a column of the preview and > is an operator it takes; just the value "mil" is
// refused. That is why the status is 1, against the 2 of the next test, where the column or the
// operator itself cannot be used.
TEST_F(BatchHost, AValueTheConditionEditorRefusesWritesNothing) {
    const Result result = Run(Session() + January() +
                              QStringList{"--report", "parafiscales", "--filter", "VAL_TRAN > mil",
                                          "--out", Path("p.csv")});
    EXPECT_EQ(result.status, 1) << Show(result);
    // The editor's own message, on standard error since the run could not go on.
    EXPECT_FALSE(result.err.trimmed().isEmpty()) << Show(result);
    EXPECT_FALSE(QFileInfo::exists(Path("p.csv")));
}

TEST_F(BatchHost, WhatOnlyTheWindowCanTellIsAUsageError) {
    struct Row {
        const char* name;
        const char* filter;
        const char* stderrPart;
    };
    // COD_CONC exists in the movements table, and prototypes select by it, but the preview does
    // not show it, so it cannot be filtered on. VAL_TRAN is shown but holds numbers, for which
    // "begins" has no meaning.
    const Row rows[] = {
        {"a column the preview does not have", "COD_CONC = 900",
         "la vista previa no tiene la columna COD_CONC; sus columnas son COD_CONT"},
        {"an operator for text on a number", "VAL_TRAN begins 25",
         "el operador 'begins' no se aplica a VAL_TRAN"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const Result result = Run(Session() + January() +
                                  QStringList{"--report", "parafiscales", "--filter",
                                              QString::fromUtf8(r.filter), "--out", Path("p.csv")});
        EXPECT_EQ(result.status, 2) << Show(result);
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(r.stderrPart))) << Show(result);
        EXPECT_FALSE(QFileInfo::exists(Path("p.csv")));
    }
}

TEST_F(BatchHost, UsageHelpAndAModuleThatIsNotThere) {
    // With no arguments the hint goes to standard error and standard output stays empty, so a job
    // that captures the output does not mistake the hint for a result.
    const Result none = Run({});
    EXPECT_EQ(none.status, 2) << Show(none);
    EXPECT_TRUE(none.err.contains("Pruebe 'nmirbto-export --help'")) << Show(none);
    EXPECT_EQ(none.out, QString());

    // Help that was asked for is a result: it goes to standard output with status 0, unlike the
    // hint above.
    const Result help = Run({"--help"});
    EXPECT_EQ(help.status, 0) << Show(help);
    EXPECT_TRUE(help.out.startsWith("Uso: nmirbto-export")) << Show(help);
    EXPECT_TRUE(help.out.contains("Estado de salida")) << Show(help);

    // The options are well formed and the file is what is absent, so the status is 1. The message
    // has to name the file, since the path came from the command line.
    const Result missing = Run(Session() + QStringList{"--module", Path("no-such.odvl"), "--report",
                                                       "parafiscales", "--out", Path("p.csv")});
    EXPECT_EQ(missing.status, 1) << Show(missing);
    EXPECT_TRUE(missing.err.contains("no-such.odvl")) << Show(missing);
}

TEST_F(BatchHost, NeedsNoDisplayAndNoPlatformSetting) {
    // A Qt program with a graphical part normally stops at start when it finds no display and no
    // platform is named. With all three variables gone, the program has to choose a platform that
    // needs no screen by itself. Terceros with prototype 5 is used because it balances, so 0 is
    // the status to expect.
    QProcessEnvironment env = Environment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    const Result result =
        Run(Session() + January() +
                QStringList{"--report", "terceros", "--prototype", "5", "--out", Path("p.csv")},
            env);
    EXPECT_EQ(result.status, 0) << Show(result);
    EXPECT_TRUE(QFileInfo::exists(Path("p.csv")));
}

// Standard error on a terminal: the bar with the progress window's counter, unless --quiet.
TEST_F(BatchHost, TheProgressBarOnATerminal) {
    // The same run twice, the second time with --quiet, so the difference in what the terminal
    // shows can come from that option.
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quiet" : "progress bar");
        int master = -1, slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        QProcess p;
        p.setProcessEnvironment(Environment());
        // The modifier runs in the child after QProcess has set up its own channels and just
        // before the program is executed, so the terminal replaces the pipe on standard error. It
        // has to be set before start(), and it may call nothing but async-signal-safe functions,
        // which dup2 is.
        p.setChildProcessModifier([slave] { dup2(slave, STDERR_FILENO); });
        QStringList args =
            Session() + January() + QStringList{"--report", "parafiscales", "--out", Path("p.csv")};
        if (quiet)
            args << "--quiet";
        p.start(Program(), args);
        ASSERT_TRUE(p.waitForFinished(300000));
        // The parent's copy of the slave end has to go as well: once no process holds that end,
        // reading the master gives what is left and then fails instead of waiting for more.
        close(slave);
        EXPECT_EQ(p.exitCode(), 3); // written, but it does not balance
        // Non-blocking, so that the loop below ends with an error when the terminal is empty and
        // the test cannot hang there.
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        QByteArray terminal;
        char buf[4096];
        for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;)
            terminal.append(buf, n);
        close(master);
        const QString shown = QString::fromUtf8(terminal);
        // Unbalanced on purpose: the warning reaches the terminal in both cases.
        EXPECT_TRUE(shown.contains("Débito y Crédito no cuadran")) << shown.toStdString();
        // Comparing with !quiet checks both passes in one line: the counter has to be there
        // without --quiet and absent with it. "1 de 2" below shows that the step before the last
        // was drawn too.
        EXPECT_EQ(shown.contains("100%  2 de 2"), !quiet) << shown.toStdString();
        EXPECT_EQ(shown.contains("1 de 2"), !quiet) << shown.toStdString();
    }
}

// Adds a PostgreSQL copy of the same fixture rows, so the figures are the same as with SQLite. The
// folder, Environment() and Run() come from BatchHost, whose SQLite database is still built but
// not used by these tests.
struct BatchHostPostgres : BatchHost {
    void SetUp() override {
        // GTEST_SKIP returns from SetUp and the test body is not run, so the bodies may use pg
        // without checking it.
        if (!testdb::PgAvailable())
            GTEST_SKIP() << "no PostgreSQL server in this run";
        pg.emplace(testdb::PostgresFromSchema(QString::fromUtf8(kFixture)));
    }
    // Unlike Session(), it holds the report and the dates too, and leaves out the password: each
    // test supplies that in its own way and adds --out.
    QStringList PgSession() const {
        const QStringList session = {
            "--pg-host", pg->host,   "--pg-port", QString::number(pg->port),
            "--pg-db",   pg->dbName, "--pg-user", pg->user};
        return session + QStringList{"--company", "1", "--report", "nomina", "--prototype", "5"} +
               January();
    }
    // Optional because the server database is made in SetUp, after the check that a server is
    // there, and not when the fixture object is built.
    std::optional<testdb::PgDatabase> pg;
};

TEST_F(BatchHostPostgres, ThePasswordFromTheEnvironment) {
    QProcessEnvironment env = Environment();
    env.insert("VELTRA_PG_PASSWORD", pg->password);
    const Result result = Run(PgSession() + QStringList{"--out", Path("pg.csv")}, env);
    ASSERT_EQ(result.status, 0) << Show(result);
    EXPECT_TRUE(result.out.contains("2 líneas · Débito 2500000 · Crédito 2500000 · cuadra\n"))
        << Show(result);

    // The server refuses a wrong one, and the message does not show it.
    const QString wrong = QStringLiteral("Clave-Equivocada-7Rt2");
    // insert replaces the value set above, so the two runs differ in the password and the output
    // file and in nothing else.
    env.insert("VELTRA_PG_PASSWORD", wrong);
    const Result refused = Run(PgSession() + QStringList{"--out", Path("mal.csv")}, env);
    EXPECT_EQ(refused.status, 1) << Show(refused);
    EXPECT_FALSE(refused.err.contains(wrong)) << Show(refused);
    EXPECT_FALSE(QFileInfo::exists(Path("mal.csv")));
}

TEST_F(BatchHostPostgres, ThePasswordTypedAtThePromptOfATerminal) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    QProcess p;
    p.setProcessEnvironment(Environment()); // no VELTRA_PG_PASSWORD
    // Standard input alone is put on the terminal. Standard error stays a pipe of QProcess, which
    // is how the test can read the prompt.
    p.setChildProcessModifier([slave] { dup2(slave, STDIN_FILENO); });
    p.start(Program(), PgSession() + QStringList{"--out", Path("pg.csv")});
    ASSERT_TRUE(p.waitForStarted());
    close(slave);
    // waitForReadyRead watches the current read channel, which is standard output unless changed,
    // so without this the prompt would arrive unnoticed.
    p.setReadChannel(QProcess::StandardError);
    // The person types once the prompt is there.
    QByteArray err;
    // The text is gathered, because a prompt may come in pieces. The loop also ends if the program
    // exits or stays silent for 60 seconds, and the assertion after it then shows what did arrive.
    while (!err.contains("Contraseña de PostgreSQL para " + pg->user.toUtf8() + ": ") &&
           p.state() == QProcess::Running && p.waitForReadyRead(60000))
        err += p.readAllStandardError();
    ASSERT_TRUE(err.contains("Contraseña de PostgreSQL para")) << err.toStdString();
    // The line break is the Enter key: a terminal in its usual line mode hands nothing to the
    // reader before it.
    const QByteArray typed = pg->password.toUtf8() + "\n";
    // What is written to the master end reaches the program as typed input. The count is checked
    // because a partly written password would fail later as a wrong one.
    ASSERT_EQ(write(master, typed.constData(), size_t(typed.size())), ssize_t(typed.size()));
    ASSERT_TRUE(p.waitForFinished(300000));
    err += p.readAllStandardError();
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains(QString::fromUtf8("Crédito 2500000"))) << out.toStdString();
    // The terminal never showed what was typed.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    QByteArray terminal;
    char buf[4096];
    // With echo on, the terminal would have copied the typed line back to the master end, and this
    // loop would pick it up. It ends when read has nothing more to give.
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;)
        terminal.append(buf, n);
    close(master);
    EXPECT_FALSE(terminal.contains(pg->password.toUtf8())) << terminal.toStdString();
}

} // namespace
