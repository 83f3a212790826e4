// What the module must keep to itself, on both engines: the session's password appears in no
// file, no message, no error text, not in the host's command line nor in the environment that a
// child of the host inherits; and a run for one company writes nothing of another, whichever
// company is chosen. And what the batch host takes from outside cannot be turned against the
// user: special files as its database or settings, a settings file that someone else could have
// written, an inherited display platform, a server that stops answering, a password left in the
// process's environment block.
#include "support/Backends.h"
#include "support/FileCompare.h"
#include "support/ItemHook.h"
#include "support/ModuleHost.h"
#include "support/ModuleTest.h"
#include "support/TestDatabase.h"
#include "support/TestEnv.h"

#include "rtl/Errors.h"
#include "rtl/TextFile.h"
#include "vcl/ComboBox.h"
#include "vcl/DBGrid.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QThread>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using testdb::Backend;
using testdb::BackendName;
using testdb::Backends;

// A login of its own on the test server, whose password is nowhere in this process's
// environment (the test command's own password is), so that finding it anywhere means a leak.
class PgLogin {
public:
    PgLogin() {
        m_name = QStringLiteral("veltra_clave_%1_%2").arg(getpid()).arg(++s_count);
        password =
            QStringLiteral("Clave-%1-Ñu").arg(QRandomGenerator::global()->generate64(), 0, 36);
        testdb::PgAdminExec(
            QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(m_name, password));
    }
    ~PgLogin() { DropQuietly(QStringLiteral("DROP ROLE IF EXISTS %1").arg(m_name)); }
    void GrantReading(const testdb::PgDatabase& db) const {
        db.Exec(QStringLiteral("GRANT USAGE ON SCHEMA public TO %1; GRANT SELECT ON ALL TABLES IN "
                               "SCHEMA public TO %1")
                    .arg(m_name));
    }
    QString Name() const { return m_name; }
    QString password;

private:
    // A role that cannot be dropped is left to the server; the test has its verdict already.
    static void DropQuietly(const QString& sql) {
        try {
            testdb::PgAdminExec(sql);
        } catch (const std::exception&) {
        }
    }
    QString m_name;
    static inline int s_count = 0;
};

// Every form a text may take in a file or a buffer.
bool Holds(const QByteArray& bytes, const QString& secret) {
    const QByteArray utf16(reinterpret_cast<const char*>(secret.utf16()),
                           secret.size() * qsizetype(sizeof(char16_t)));
    return bytes.contains(secret.toUtf8()) || bytes.contains(rtl::ToWindows1252(secret)) ||
           bytes.contains(utf16);
}

class SecurityTest : public testenv::ModuleTest {
protected:
    // The database goes before the login whose grants it holds.
    void TearDown() override { pg.reset(); }
    void LoadWith(const QString& sql) {
        MakeDatabase(sql);
        session = ModuleSession();
    }
    void Journal(int report, const char* prototype = "") {
        host.ChooseReport(report);
        host.Type("EdtFecInic", "01/01/2024");
        host.Type("EdtFecFina", "31/01/2024");
        if (*prototype)
            host.Type("EdtCodProt", QString::fromLatin1(prototype));
        host.OpenPreview();
    }

    std::optional<PgLogin> login; // outlives the database, whose grants it holds
};

TEST_P(SecurityTest, ThePasswordGoesNowhere) {
    LoadWith(testenv::WorkedExampleSql());
    QString secret = QStringLiteral("Clave-Única-Sqlite-4Hb8");
    if (IsPg()) {
        login.emplace();
        login->GrantReading(*pg);
        session.user = login->Name();
        session.password = secret = login->password;
    } else {
        session.password = secret;
    }
    ASSERT_FALSE(
        Holds(QProcessEnvironment::systemEnvironment().toStringList().join('\n').toUtf8(), secret));
    ASSERT_NE(host.Load(session), nullptr);
    host.ShowMainForm();

    // A run that succeeds, one whose save fails, one that the server breaks off, a partner run.
    Journal(0, "5");
    host.Accept(Out("enero.csv"));
    testenv::WriteFile(Out("plano"), "x");
    Journal(0, "5");
    host.Accept(Out("plano/enero.csv"));
    Journal(0, "5");
    {
        testenv::AtItem cut(2, [&](QWidget&) {
            if (IsPg())
                pg->Query(QStringLiteral("SELECT pg_terminate_backend(pid, 5000) FROM "
                                         "pg_stat_activity WHERE usename = '%1'")
                              .arg(login->Name()));
            else
                testdb::SqliteExec(database, "DROP TABLE NM_NCMCO");
        });
        host.Accept(Out("cortado.csv"));
        EXPECT_TRUE(cut.Done());
    }
    host.ChooseReport(5);
    host.Accept(Out("terceros.csv"));
    ASSERT_EQ(Errors().size(), 2) << Errors().join('\n').toStdString();
    EXPECT_EQ(Messages().size(), 2);

    // A load with a wrong password, whose refusal names neither.
    const QString wrong = QStringLiteral("Clave-Equivocada-Ç3");
    QString refusal;
    if (IsPg()) {
        testenv::ModuleHost other;
        testenv::Session bad = session;
        bad.password = wrong;
        host.Unload();
        try {
            other.Load(bad);
        } catch (const std::exception& e) {
            refusal = rtl::ExceptionMessage(e);
        }
        EXPECT_FALSE(refusal.isEmpty());
        EXPECT_FALSE(refusal.contains(wrong));
    }

    QStringList shown{refusal};
    for (const auto& box : host.Dialogs().Boxes())
        shown << box.Text << box.Caption;
    for (const QString& text : shown)
        EXPECT_FALSE(text.contains(secret)) << text.toStdString();

    int files = 0;
    for (QDirIterator it(dir->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        ++files;
        EXPECT_FALSE(Holds(testenv::ReadFile(path), secret)) << path.toStdString();
    }
    EXPECT_GE(files, 4); // the lines, the headers and the partner file at least

    // The host's command line, its environment, and what a child of it inherits.
    EXPECT_FALSE(Holds(testenv::ReadFile("/proc/self/cmdline"), secret));
    EXPECT_FALSE(
        Holds(QProcessEnvironment::systemEnvironment().toStringList().join('\n').toUtf8(), secret));
    QProcess child;
    child.start(QStringLiteral("/usr/bin/env"), {});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray inherited = child.readAllStandardOutput();
    EXPECT_TRUE(inherited.contains("PATH=")); // the child did print its environment
    EXPECT_FALSE(Holds(inherited, secret));
}

// Two companies with the same shape: accounts, keys, prototypes, processes and employees of the
// same codes, each company's texts marked with its name and its amounts apart. Company 2 has an
// account key for company 1's account, its own prototype 5 with another concept, and a contract
// for company 1's employee 101, so that a lookup that forgot the company would change a line.
const char* const kTwoCompanies = R"SQL(
INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (1, 'EMPRESA UNO'), (2, 'EMPRESA DOS');
INSERT INTO NM_NCIPR (COD_EMPR, COD_IPRO, NOM_IPRO) VALUES (1, 1, 'PROCESO UNO'), (2, 1, 'PROCESO DOS');
INSERT INTO NM_TPROT (COD_EMPR, COD_PROT, NOM_PROT) VALUES (1, 5, 'PROTO UNO'), (2, 5, 'PROTO DOS');
INSERT INTO NM_PROTO (COD_EMPR, COD_PROT, COD_CONC) VALUES (1, 5, 900), (2, 5, 10);
INSERT INTO NM_NCMOV (COD_EMPR, COD_CONT, FEC_PROC, COD_IPRO, COD_CONC, COD_CUEN, TIP_CONT,
                      VAL_TRAN, NAT_TRAN, COD_TREL, CCO_RELA, CAM_RELA) VALUES
  (1, 3, '2024-01-31 00:00:00', 1, 10, 'UNO-N10', 'N', 101, 'D', 'TREL-UNO', 'CC-UNO', 'UNO'),
  (1, 3, '2024-01-31 00:00:00', 1, 900, 'UNO-N900', 'N', 102, 'D', 'TREL-UNO', 'CC-UNO', 'UNO'),
  (1, 3, '2024-01-31 00:00:00', 1, 20, 'UNO-A', 'A', 103, 'D', 'TREL-UNO', 'CC-UNO', 'UNO'),
  (1, 3, '2024-01-31 00:00:00', 1, 20, 'UNO-S', 'S', 104, 'D', 'TREL-UNO', 'CC-UNO', 'UNO'),
  (1, 3, '2024-01-31 00:00:00', 1, 20, 'UNO-P', 'P', 105, 'D', 'TREL-UNO', 'CC-UNO', 'UNO'),
  (1, 3, '2024-01-31 00:00:00', 1, 20, 'UNO-O', 'O', 106, 'D', 'TREL-UNO', 'CC-UNO', 'UNO'),
  (2, 3, '2024-01-31 00:00:00', 1, 10, 'DOS-N10', 'N', 7201, 'D', 'TREL-DOS', 'CC-DOS', 'DOS'),
  (2, 3, '2024-01-31 00:00:00', 1, 900, 'DOS-N900', 'N', 7202, 'D', 'TREL-DOS', 'CC-DOS', 'DOS'),
  (2, 3, '2024-01-31 00:00:00', 1, 20, 'DOS-A', 'A', 7203, 'D', 'TREL-DOS', 'CC-DOS', 'DOS'),
  (2, 3, '2024-01-31 00:00:00', 1, 20, 'DOS-S', 'S', 7204, 'D', 'TREL-DOS', 'CC-DOS', 'DOS'),
  (2, 3, '2024-01-31 00:00:00', 1, 20, 'DOS-P', 'P', 7205, 'D', 'TREL-DOS', 'CC-DOS', 'DOS'),
  (2, 3, '2024-01-31 00:00:00', 1, 20, 'DOS-O', 'O', 7206, 'D', 'TREL-DOS', 'CC-DOS', 'DOS');
INSERT INTO NM_NCMCO (COD_EMPR, COD_CONT, COD_CUEN, COD_CLAV) VALUES
  (1, 3, 'UNO-N10', '10'), (2, 3, 'UNO-N10', '99'), (2, 3, 'DOS-N10', '10'), (1, 3, 'DOS-N10', '99');
INSERT INTO GN_PAISE (COD_PAIS, NOM_PAIS) VALUES (1, 'COLOMBIA');
INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, DIR_RESI, PAI_RESI, DTO_RESI,
                      MPI_RESI, EEE_MAIL, TEL_FAXI, TEL_RESI, TEL_TRAB) VALUES
  (1, 101, 'ANA', 'UNO', 'CALLE UNO', 1, 5, 1, '', '', '', ''),
  (2, 101, 'MARIO', 'DOS', 'CALLE DOS', 1, 5, 1, '', '', '', ''),
  (2, 201, 'LUIS', 'DOS', 'CALLE DOS', 1, 5, 1, '', '', '', '');
INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, FEC_INGR) VALUES
  (1, 101, '2024-01-10 00:00:00'), (2, 101, '2024-01-11 00:00:00'), (2, 201, '2024-01-12 00:00:00');
INSERT INTO GN_TERCE (COD_EMPR, COD_TERC, DIG_VERI) VALUES (1, 101, 1), (2, 101, 2), (2, 201, 3);
)SQL";

TEST_P(SecurityTest, ARunForOneCompanyWritesNothingOfAnother) {
    LoadWith(QString::fromLatin1(kTwoCompanies));
    ASSERT_NE(host.Load(session), nullptr);
    host.ShowMainForm();
    struct Company {
        int code;
        const char* own;
        const char* other;
        const char* otherAmount; // the first digit of the other company's amounts
    };
    struct Run {
        const char* name;
        int report;
        const char* prototype;
        int lines; // data lines (rows for the partner file)
        const char* firstAccount;
    };
    const Run runs[] = {
        {"nomina", 0, "5", 1, nullptr},      {"terceros", 1, "5", 1, nullptr},
        {"parafiscales", 2, "", 1, nullptr}, {"seguridad", 3, "", 1, nullptr},
        {"provisiones", 4, "", 1, nullptr},  {"registro", 5, "", 0, nullptr},
    };
    int n = 0;
    for (const Company& company : {Company{1, "UNO", "DOS", "7"}, Company{2, "DOS", "UNO", "1"}}) {
        SCOPED_TRACE(company.own);
        if (company.code == 2) {
            auto* companies = host.Find<vcl::TComboBox>(QStringLiteral("cmbEmpresa"));
            companies->SetItemIndex(1);
            companies->Change();
        }
        for (const Run& r : runs) {
            SCOPED_TRACE(r.name);
            const QString file = Out(QStringLiteral("run%1.csv").arg(++n));
            if (r.report == 5) {
                host.ChooseReport(5);
                host.Type("EdtFecInic", "01/01/2024");
                host.Type("EdtFecFina", "31/01/2024");
            } else {
                Journal(r.report, r.prototype);
                // The preview, too, is the company's own.
                const int previewRows =
                    host.Find<vcl::TDBGrid>(QStringLiteral("DBGrid1"))->model()->rowCount();
                EXPECT_EQ(previewRows, 6);
            }
            host.Accept(file);
            ASSERT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
            const QString text = rtl::FromWindows1252(testenv::ReadFile(file));
            QStringList lines = text.split(QStringLiteral("\r\n"));
            lines.removeLast();
            const int rows = int(lines.size()) - 2;
            // Company 2 hired two in January, company 1 one.
            const int expected = r.report == 5 ? (company.code == 1 ? 1 : 2) : r.lines;
            EXPECT_EQ(rows, expected) << text.toStdString();
            EXPECT_FALSE(text.contains(QLatin1String(company.other))) << text.toStdString();
            for (qsizetype i = 2; i < lines.size(); ++i) {
                EXPECT_TRUE(lines[i].contains(QLatin1String(company.own)))
                    << lines[i].toStdString();
                if (r.report != 5) {
                    const QStringList cells = lines[i].split(u',');
                    const QString amount = cells.value(5);
                    EXPECT_FALSE(amount.startsWith(QLatin1String(company.otherAmount)))
                        << lines[i].toStdString();
                }
            }
            if (r.report == 0 || r.report == 1) {
                // "Nómina" keeps the concepts outside the company's own prototype, "Terceros"
                // those inside; either line has the company's own account key, which is no 99.
                const bool outside = r.report == 0;
                const QString own = QLatin1String(company.own);
                const QString kept = (company.code == 1) == outside ? own + "-N10" : own + "-N900";
                EXPECT_TRUE(lines.value(2).startsWith("1,1," + kept + u',' + kept + u','))
                    << lines.value(2).toStdString();
            }
            if (r.report != 5) {
                const QString header = rtl::FromWindows1252(
                    testenv::ReadFile(Out(QStringLiteral("ENCABEZADO_run%1.csv").arg(n))));
                EXPECT_TRUE(header.contains(QStringLiteral("INTERFAZ PROCESO ") +
                                            QLatin1String(company.own)))
                    << header.toStdString();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SecurityTest, testing::ValuesIn(Backends()), BackendName);

// nmirbto-export as a scheduler starts it, in a folder of the test's own.
struct BatchRun {
    bool finished = false; // false: still running at the limit, then killed
    int status = -1;
    QString out;
    QString err;
    double seconds = 0;
};

std::string Show(const BatchRun& r) {
    return QStringLiteral("%1 status %2 after %3 s\n--- stdout\n%4--- stderr\n%5")
        .arg(r.finished ? QStringLiteral("finished") : QStringLiteral("KILLED, still running"))
        .arg(r.status)
        .arg(r.seconds)
        .arg(r.out, r.err)
        .toStdString();
}

class BatchInputs : public testing::Test {
protected:
    QString Path(const QString& name) const { return QDir(dir->path()).filePath(name); }
    QString SettingsPath() const { return Path(QStringLiteral("config/veltra/conexion.ini")); }
    void WriteSettings(const QString& text,
                       QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner) const {
        QDir().mkpath(QFileInfo(SettingsPath()).path());
        testenv::WriteFile(SettingsPath(), text.toUtf8());
        QFile::setPermissions(SettingsPath(), mode);
    }

    // A scheduler's environment: no display asked for, the C locale, no password and none of the
    // test command's server variables, a runtime folder of the user's own.
    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString runtime = Path(QStringLiteral("run"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Path(QStringLiteral("config")));
        // The runs' history, never that of the person who runs the tests.
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome->path());
        env.insert(QStringLiteral("XDG_STATE_HOME"), dataHome->path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        for (const QString& name : env.keys())
            if (name.startsWith(QStringLiteral("VELTRA_")))
                env.remove(name);
        return env;
    }

    // Runs the host; during, when given, gets its process id while it runs. A host still running
    // after limit seconds is killed: a hang is a failure, not a stuck test.
    BatchRun Run(const QStringList& args, const QProcessEnvironment& env, int limit = 120,
                 const std::function<void(qint64)>& during = {}) const {
        QProcess p;
        p.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        p.start(QDir(testenv::BinDir()).filePath(QStringLiteral("nmirbto-export")), args);
        EXPECT_TRUE(p.waitForStarted());
        if (during)
            during(p.processId());
        BatchRun r;
        r.finished = p.waitForFinished(limit * 1000);
        if (!r.finished) {
            p.kill();
            p.waitForFinished();
        }
        r.seconds = double(clock.elapsed()) / 1000;
        r.status = r.finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    BatchRun Run(const QStringList& args) const { return Run(args, Environment()); }

    // The payroll database of the worked examples, and the report run on it.
    QString Database() {
        if (m_database.isEmpty())
            m_database = testdb::SqliteFromSchema(dir->path(), testenv::WorkedExampleSql());
        return m_database;
    }
    static QStringList Report(const QString& out) {
        return {"--company",  "1",    "--report",   "nomina",  "--prototype", "5", "--from",
                "2024-01-01", "--to", "2024-01-31", "--quiet", "--out",       out};
    }

    // A pair from an earlier run under the name the run is given.
    QString OldPair() const {
        testenv::WriteFile(Path(QStringLiteral("enero.csv")), kOldLines);
        testenv::WriteFile(Path(QStringLiteral("ENCABEZADO_enero.csv")), kOldHeader);
        return Path(QStringLiteral("enero.csv"));
    }
    void ExpectOldPair() const {
        EXPECT_EQ(testenv::ReadFile(Path(QStringLiteral("enero.csv"))), kOldLines);
        EXPECT_EQ(testenv::ReadFile(Path(QStringLiteral("ENCABEZADO_enero.csv"))), kOldHeader);
    }
    void ExpectNewPair(const BatchRun& r) const {
        EXPECT_TRUE(testenv::ReadFile(Path(QStringLiteral("enero.csv")))
                        .startsWith("RecordKey,LineNum,ContraAccount"))
            << Show(r);
    }

    static inline const QByteArray kOldLines = "lineas anteriores\r\n";
    static inline const QByteArray kOldHeader = "encabezado anterior\r\n";
    std::unique_ptr<QTemporaryDir> dir = testenv::NewTempDir();
    std::unique_ptr<QTemporaryDir> dataHome = testenv::NewTempDir();

private:
    QString m_database;
};

// Only regular files are read, and the settings file only up to 64 KiB: a FIFO would block the
// open until a writer came, a device would be read without end.
TEST_F(BatchInputs, SpecialFilesAsTheDatabaseOrTheSettings) {
    struct Case {
        const char* name;
        std::function<QString()> make; // the --db file, or empty for the settings file's
        int status;
        const char* cause;
    };
    const Case cases[] = {
        {"a named pipe as --db",
         [&] {
             QString p = Path(QStringLiteral("tuberia.sqlite"));
             mkfifo(QFile::encodeName(p).constData(), 0600);
             return p;
         },
         1, "no es un archivo normal (una tubería con nombre)"},
        {"a character device as --db", [&] { return QStringLiteral("/dev/zero"); }, 1,
         "no es un archivo normal (un dispositivo de caracteres)"},
        {"an empty file as --db",
         [&] {
             QString p = Path(QStringLiteral("vacia.sqlite"));
             testenv::WriteFile(p, QByteArray());
             return p;
         },
         1, "no es una base de datos de nómina"},
        {"a named pipe as the settings file",
         [&] {
             QDir().mkpath(QFileInfo(SettingsPath()).path());
             mkfifo(QFile::encodeName(SettingsPath()).constData(), 0600);
             return QString();
         },
         2, "es una tubería con nombre"},
        {"the settings file a link to /dev/zero",
         [&] {
             QDir().mkpath(QFileInfo(SettingsPath()).path());
             QFile::link(QStringLiteral("/dev/zero"), SettingsPath());
             return QString();
         },
         2, "es un dispositivo"},
        {"a settings file past 64 KiB",
         [&] {
             WriteSettings(QString(QByteArray(70000, '#')) +
                           QStringLiteral("\nMotor=sqlite\n"
                                          "Archivo=") +
                           Database() + u'\n');
             return QString();
         },
         2, "pasa de 64 KiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(Path(QStringLiteral("config"))).removeRecursively();
        const QString db = c.make();
        const QString out = OldPair();
        const QStringList args =
            (db.isEmpty() ? QStringList() : QStringList{"--db", db}) + Report(out);
        const BatchRun r = Run(args, Environment(), 60);
        EXPECT_TRUE(r.finished) << Show(r);
        if (!r.finished)
            continue;
        EXPECT_EQ(r.status, c.status) << Show(r);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.cause))) << Show(r);
        EXPECT_TRUE(r.err.contains(db.isEmpty() ? SettingsPath() : db)) << Show(r);
        EXPECT_FALSE(r.out.contains(QStringLiteral("exitosamente"))) << Show(r);
        ExpectOldPair();
    }
}

// Someone who may rename the folder's entries swaps the database for a named pipe and back, over
// and over, while runs start: each run ends within its bound, with the pair written or the pipe
// refused as the check refuses it, never waiting on the pipe.
TEST_F(BatchInputs, ADatabaseSwappedForAPipeNeverHangsTheRun) {
    const QString db = Database();
    const QString pipe = Path(QStringLiteral("tuberia"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        const QByteArray a = QFile::encodeName(db), b = QFile::encodeName(pipe);
        while (!stop) {
            renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    struct Join {
        std::atomic<bool>& stop;
        std::thread& t;
        ~Join() {
            stop = true;
            t.join();
        }
    } join{stop, swapper};
    int written = 0, refused = 0;
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        const BatchRun r =
            Run(QStringList{"--db", db} + Report(Path(QStringLiteral("p%1.csv").arg(i))),
                Environment(), 10);
        ASSERT_TRUE(r.finished) << "run " << i << " waited on the pipe\n" << Show(r);
        if (r.status == 0) {
            ++written;
            continue;
        }
        ++refused;
        EXPECT_EQ(r.status, 1) << Show(r);
        EXPECT_TRUE(r.err.contains(
            QStringLiteral("No se pudo abrir la base de datos '%1': no es un archivo normal (una "
                           "tubería con nombre)")
                .arg(db)))
            << Show(r);
    }
    EXPECT_EQ(written + refused, 40);
}

// The settings file says which server gets the password: as ssh with its configuration, it is
// obeyed only when nobody but the user (or root) can have written it.
TEST_F(BatchInputs, ASettingsFileThatOthersCouldHaveWritten) {
    using P = QFile::Permission;
    struct Case {
        const char* name;
        QFile::Permissions mode;
        uid_t owner;       // 0: the caller
        const char* cause; // empty: the run succeeds
    };
    const Case cases[] = {
        {"the user's own, 0600", P::ReadOwner | P::WriteOwner, 0, ""},
        {"readable by all, 0644", P::ReadOwner | P::WriteOwner | P::ReadGroup | P::ReadOther, 0,
         ""},
        {"writable by all, 0666",
         P::ReadOwner | P::WriteOwner | P::ReadGroup | P::WriteGroup | P::ReadOther | P::WriteOther,
         0, "chmod 600"},
        {"writable by the group, 0620", P::ReadOwner | P::WriteOwner | P::WriteGroup, 0,
         "permisos 0620"},
        {"writable by others, 0602", P::ReadOwner | P::WriteOwner | P::WriteOther, 0,
         "permisos 0602"},
        {"another user's, 0600", P::ReadOwner | P::WriteOwner, 12345, "chown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.owner != 0 && getuid() != 0) {
            std::cout << "[ SKIPPED  ] " << c.name << ": only root may give a file away\n";
            continue;
        }
        WriteSettings(QStringLiteral("[Conexion]\nMotor=sqlite\nArchivo=%1\n").arg(Database()),
                      c.mode);
        if (c.owner != 0) {
            ASSERT_EQ(chown(QFile::encodeName(SettingsPath()).constData(), c.owner, 0), 0);
        }
        const QByteArray settings = testenv::ReadFile(SettingsPath());
        const QString out = OldPair();
        const BatchRun r = Run(Report(out));
        ASSERT_TRUE(r.finished) << Show(r);
        if (!*c.cause) {
            EXPECT_EQ(r.status, 0) << Show(r);
            ExpectNewPair(r);
            continue;
        }
        EXPECT_EQ(r.status, 2) << Show(r);
        EXPECT_TRUE(r.err.contains(SettingsPath())) << Show(r);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.cause))) << Show(r);
        ExpectOldPair();
        EXPECT_EQ(testenv::ReadFile(SettingsPath()), settings);
    }
}

// Whatever display platform the job inherits or is given, the batch host runs offscreen.
TEST_F(BatchInputs, RunsOffscreenWhateverThePlatformSays) {
    struct Case {
        const char* name;
        const char* variable; // QT_QPA_PLATFORM; null: unset
        QStringList arguments;
    };
    const Case cases[] = {
        {"an inherited xcb without a display", "xcb", {}},
        {"a list of platforms", "wayland;xcb", {}},
        {"a platform that does not exist", "ninguna", {}},
        {"-platform on the command line", nullptr, {"-platform", "xcb"}},
        {"--platform= on the command line", "offscreen", {"--platform=wayland"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env = Environment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (c.variable)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromUtf8(c.variable));
        else
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        const QString out = OldPair();
        const BatchRun r = Run(c.arguments + QStringList{"--db", Database()} + Report(out), env);
        ASSERT_TRUE(r.finished) << Show(r);
        EXPECT_EQ(r.status, 0) << Show(r);
        ExpectNewPair(r);
    }
}

// Failures a person reads in Spanish, with the file and the cause, and the old pair kept.
TEST_F(BatchInputs, FailuresSaySpanishWhatAndWhere) {
    struct Case {
        const char* name;
        std::function<void(const QString& db)> spoil;
        QStringList said;
        bool pairKept; // the header of a run that failed in its lines is written anew today
    };
    const Case cases[] = {
        {"a writer's journal left beside the database",
         [](const QString& db) {
             // Copied in the middle of a transaction: the copy's journal is hot.
             sqlite3* writer = nullptr;
             sqlite3_open_v2(QFile::encodeName(db).constData(), &writer, SQLITE_OPEN_READWRITE,
                             nullptr);
             sqlite3_exec(writer,
                          "PRAGMA cache_size = 1; BEGIN; CREATE TABLE RELLENO (X); WITH "
                          "RECURSIVE G(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM G WHERE I < "
                          "2000) INSERT INTO RELLENO SELECT randomblob(500) FROM G;",
                          nullptr, nullptr, nullptr);
             const QString copy = db + QStringLiteral(".copia");
             QFile::copy(db, copy);
             QFile::copy(db + QStringLiteral("-journal"), copy + QStringLiteral("-journal"));
             sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
             sqlite3_close(writer);
             QFile::remove(db);
             QFile::rename(copy, db);
             QFile::rename(copy + QStringLiteral("-journal"), db + QStringLiteral("-journal"));
         },
         {"una escritura interrumpida dejó su diario", "@db"},
         true},
        {"an amount past the largest double",
         [](const QString& db) {
             testdb::SqliteExec(db, QStringLiteral("UPDATE NM_NCMOV SET VAL_TRAN = 1e999 WHERE "
                                                   "COD_CUEN = (SELECT MIN(COD_CUEN) FROM "
                                                   "NM_NCMOV WHERE TIP_CONT = 'N')"));
         },
         {"suma infinito y no un importe", "VAL_TRAN", "NM_NCMOV"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString db = Path(QStringLiteral("caso.sqlite"));
        QFile::remove(db);
        QFile::remove(db + QStringLiteral("-journal"));
        QFile::copy(Database(), db);
        c.spoil(db);
        const QByteArray before = testenv::ReadFile(db);
        const QString out = OldPair();
        const BatchRun r = Run(QStringList{"--db", db} + Report(out));
        ASSERT_TRUE(r.finished) << Show(r);
        EXPECT_EQ(r.status, 1) << Show(r);
        for (const QString& part : c.said)
            EXPECT_TRUE(r.err.contains(part == QStringLiteral("@db") ? db : part)) << Show(r);
        for (const char* english : {"attempt", "readonly", "INF", "no es un valor"})
            EXPECT_FALSE(r.err.contains(QLatin1String(english))) << Show(r);
        EXPECT_EQ(testenv::ReadFile(db), before);
        EXPECT_EQ(testenv::ReadFile(out), kOldLines);
        if (c.pairKept)
            ExpectOldPair();
    }
}

// On the test server: a table lock that the test holds keeps the host waiting in its run, at a
// moment the test chooses.
class BatchInputsPostgres : public BatchInputs {
protected:
    void SetUp() override {
        if (!testdb::PgAvailable())
            GTEST_SKIP() << "no PostgreSQL server in this run";
        pg.emplace(testdb::PostgresFromSchema(testenv::WorkedExampleSql()));
        login.emplace();
        login->GrantReading(*pg);
    }

    // The saved connection of a PostgreSQL user, with the deadline given.
    void SavePgConnection(const QString& extra = {}) const {
        WriteSettings(QStringLiteral("[Conexion]\nMotor=postgresql\nServidor=%1:%2\n"
                                     "BaseDeDatos=%3\nUsuario=%4\n%5")
                          .arg(pg->host)
                          .arg(pg->port)
                          .arg(pg->dbName, login->Name(), extra));
    }
    QProcessEnvironment PgEnvironment() const {
        QProcessEnvironment env = Environment();
        env.insert(QStringLiteral("VELTRA_PG_PASSWORD"), login->password);
        return env;
    }

    // The movements locked by the owner until Release: a reader of them waits.
    class MovementsLock {
    public:
        explicit MovementsLock(const testdb::PgDatabase& db) {
            const QByteArray host = db.host.toUtf8(), port = QByteArray::number(db.port),
                             name = db.dbName.toUtf8(), user = db.user.toUtf8(),
                             password = db.password.toUtf8();
            const char* keys[] = {"host", "port", "dbname", "user", "password", nullptr};
            const char* values[] = {host.constData(), port.constData(),     name.constData(),
                                    user.constData(), password.constData(), nullptr};
            m_conn = PQconnectdbParams(keys, values, 0);
            PGresult* r = PQexec(m_conn, "BEGIN; LOCK TABLE nm_ncmov IN ACCESS EXCLUSIVE MODE");
            m_held = PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
        }
        ~MovementsLock() { Release(); }
        bool Held() const { return m_held; }
        void Release() {
            if (m_conn) {
                PQclear(PQexec(m_conn, "ROLLBACK"));
                PQfinish(m_conn);
                m_conn = nullptr;
            }
        }

    private:
        PGconn* m_conn = nullptr;
        bool m_held = false;
    };

    // The backend of the host's session once it waits for the lock; 0 if none did within 60 s.
    // Asked as the server's administrator: another role's wait is hidden from the owner.
    int WaitingBackend() const {
        const QString sql = QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname = "
                                           "'%1' AND usename = '%2' AND wait_event_type = "
                                           "'Lock'")
                                .arg(pg->dbName, login->Name());
        for (int i = 0; i < 600; ++i) {
            const testdb::Rows rows = testdb::PgAdminQuery(sql);
            if (!rows.isEmpty())
                return rows.front().front().toInt();
            QThread::msleep(100);
        }
        return 0;
    }

    std::optional<PgLogin> login; // outlives the database, whose grants it holds
    std::optional<testdb::PgDatabase> pg;
};

// A backend stopped while the host waits for it: the run ends at its deadline (TiempoDeEspera of
// the saved connection) with the server's silence said, exit 1, and the old pair as it was.
TEST_F(BatchInputsPostgres, AFrozenServerEndsTheRunAtItsDeadline) {
    SavePgConnection(QStringLiteral("TiempoDeEspera=2\n"));
    const QString out = OldPair();
    MovementsLock lock(*pg);
    ASSERT_TRUE(lock.Held());
    int backend = 0;
    struct Thaw {
        int& pid;
        ~Thaw() {
            if (pid > 0)
                kill(pid, SIGCONT);
        }
    } thaw{backend};
    QElapsedTimer sinceStopped;
    const BatchRun r = Run(Report(out), PgEnvironment(), 60, [&](qint64) {
        backend = WaitingBackend();
        ASSERT_GT(backend, 0) << "the host never waited for the movements";
        ASSERT_EQ(kill(backend, SIGSTOP), 0);
        sinceStopped.start();
        lock.Release(); // the backend would go on now, but it is stopped
    });
    const double afterStop = double(sinceStopped.elapsed()) / 1000;
    ASSERT_TRUE(r.finished) << Show(r);
    EXPECT_EQ(r.status, 1) << Show(r);
    EXPECT_TRUE(r.err.contains(QStringLiteral("El servidor PostgreSQL no respondió en 2 s")))
        << Show(r);
    EXPECT_TRUE(r.err.contains(pg->dbName)) << Show(r);
    EXPECT_LT(afterStop, 15.0) << Show(r);
    ExpectOldPair();
}

// The server's address as the host sees it: bytes passed both ways to the real server's socket
// until Freeze, then nothing answered, to the open sessions and to new connections alike, as a
// server frozen whole (postmaster too) answers nothing.
class FreezableProxy {
public:
    explicit FreezableProxy(const QByteArray& upstream) : m_upstream(upstream) {
        m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            listen(m_listen, 16) != 0 ||
            getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Loop(); });
    }
    ~FreezableProxy() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (int fd : m_open)
            close(fd);
        close(m_listen);
    }
    int Port() const { return m_port; }
    void Freeze() { m_frozen = true; }

private:
    void Loop() {
        std::vector<std::pair<int, int>> pairs; // client, server
        while (!m_stop) {
            std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
            if (!m_frozen)
                for (const auto& [c, sv] : pairs)
                    fds.push_back({c, POLLIN, 0}), fds.push_back({sv, POLLIN, 0});
            if (poll(fds.data(), nfds_t(fds.size()), 100) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const int c = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0)
                    m_open.push_back(c);
                if (c >= 0 && !m_frozen) {
                    const int sv = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                    sockaddr_un u{};
                    u.sun_family = AF_UNIX;
                    std::strncpy(u.sun_path, m_upstream.constData(), sizeof u.sun_path - 1);
                    if (connect(sv, reinterpret_cast<sockaddr*>(&u), sizeof u) == 0) {
                        pairs.emplace_back(c, sv);
                        m_open.push_back(sv);
                    }
                }
            }
            if (m_frozen)
                continue; // what was asked is never passed on, nor answered
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP)))
                    continue;
                const auto& pair = pairs[(i - 1) / 2];
                const int to = fds[i].fd == pair.first ? pair.second : pair.first;
                char buffer[65536];
                const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0 && write(to, buffer, size_t(n)) != n) {
                    // A peer gone: libpq sees the connection end.
                }
            }
        }
    }

    QByteArray m_upstream;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_frozen{false};
    std::vector<int> m_open;
    std::thread m_thread;
};

// The whole server frozen while the host waits for it, its cancel request included: the run ends
// at its deadline with the deadline's message, and does not sit in the cancel.
TEST_F(BatchInputsPostgres, AServerFrozenWholeEndsTheRunAtItsDeadline) {
    if (!pg->host.startsWith(u'/'))
        GTEST_SKIP() << "the test server listens on TCP, not on a socket folder";
    FreezableProxy proxy(
        QFile::encodeName(QStringLiteral("%1/.s.PGSQL.%2").arg(pg->host).arg(pg->port)));
    ASSERT_GT(proxy.Port(), 0);
    WriteSettings(QStringLiteral("[Conexion]\nMotor=postgresql\nServidor=127.0.0.1:%1\n"
                                 "BaseDeDatos=%2\nUsuario=%3\nTiempoDeEspera=2\n")
                      .arg(proxy.Port())
                      .arg(pg->dbName, login->Name()));
    const QString out = OldPair();
    MovementsLock lock(*pg);
    ASSERT_TRUE(lock.Held());
    QElapsedTimer sinceFrozen;
    const BatchRun r = Run(Report(out), PgEnvironment(), 60, [&](qint64) {
        ASSERT_GT(WaitingBackend(), 0) << "the host never waited for the movements";
        proxy.Freeze();
        sinceFrozen.start();
        lock.Release();
    });
    const double afterFreeze = double(sinceFrozen.elapsed()) / 1000;
    ASSERT_TRUE(r.finished) << Show(r);
    EXPECT_EQ(r.status, 1) << Show(r);
    EXPECT_TRUE(r.err.contains(QStringLiteral("El servidor PostgreSQL no respondió en 2 s")))
        << Show(r);
    EXPECT_LT(afterFreeze, 15.0) << Show(r);
    ExpectOldPair();
}

// The password that the job's environment hands over, in either variable, is gone from the
// process's environment block (/proc/<pid>/environ, which the user's other processes may read)
// while the run goes on; the run still has it.
TEST_F(BatchInputsPostgres, ThePasswordLeavesTheEnvironmentBlockForTheRun) {
    SavePgConnection();
    for (const char* variable : {"VELTRA_PG_PASSWORD", "PGPASSWORD"}) {
        SCOPED_TRACE(variable);
        const QString out = OldPair();
        MovementsLock lock(*pg);
        ASSERT_TRUE(lock.Held());
        QProcessEnvironment env = Environment();
        env.insert(QLatin1String(variable), login->password);
        QByteArray environ, cmdline;
        const BatchRun r = Run(Report(out), env, 120, [&](qint64 pid) {
            ASSERT_GT(WaitingBackend(), 0) << "the host never waited for the movements";
            environ = testenv::ReadFile(QStringLiteral("/proc/%1/environ").arg(pid));
            cmdline = testenv::ReadFile(QStringLiteral("/proc/%1/cmdline").arg(pid));
            lock.Release();
        });
        ASSERT_TRUE(r.finished) << Show(r);
        EXPECT_EQ(r.status, 0) << Show(r);
        ExpectNewPair(r);
        ASSERT_TRUE(environ.contains("XDG_CONFIG_HOME=")); // it was the host's environment
        EXPECT_FALSE(Holds(environ, login->password));
        EXPECT_FALSE(Holds(cmdline, login->password));
    }
}

// A scheduled job's password in libpq's password file, as a systemd credential hands it over: the
// run opens with it and asks nothing; without any password the refusal names every source.
TEST_F(BatchInputsPostgres, ThePasswordFileServesAJobAndTheRefusalNamesEverySource) {
    SavePgConnection();
    const QString passFile = dir->filePath(QStringLiteral("pgpass"));
    {
        QFile f(passFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("*:*:*:%1:%2\n").arg(login->Name(), login->password).toUtf8());
    }
    ASSERT_TRUE(QFile::setPermissions(passFile, QFile::ReadOwner | QFile::WriteOwner));
    QProcessEnvironment env = Environment();
    env.remove(QStringLiteral("PGPASSWORD"));
    env.insert(QStringLiteral("PGPASSFILE"), passFile);
    const BatchRun ok = Run(Report(OldPair()), env, 120, {});
    ASSERT_TRUE(ok.finished) << Show(ok);
    EXPECT_EQ(ok.status, 0) << Show(ok);
    ExpectNewPair(ok);

    env.insert(QStringLiteral("PGPASSFILE"), dir->filePath(QStringLiteral("none")));
    const BatchRun refused = Run(Report(OldPair()), env, 120, {});
    ASSERT_TRUE(refused.finished) << Show(refused);
    EXPECT_EQ(refused.status, 1) << Show(refused);
    for (const char* source : {"VELTRA_PG_PASSWORD", "PGPASSWORD", "PGPASSFILE", "~/.pgpass"})
        EXPECT_TRUE(refused.err.contains(QLatin1String(source))) << source << Show(refused);
    ExpectOldPair();
}

} // namespace
