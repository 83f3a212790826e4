// Faults as they reach a person at the main window: a database missing, unreadable, corrupt or
// locked by a writer, at load and at a run; the server lost between two items; a wrong password;
// saves that fail for each file; stops at the first and the last item and a second stop click.
// Each case leaves every existing file of the chosen names as it was, shows one clear message,
// and leaves the window ready for the next run, which then succeeds.
#include "support/Backends.h"
#include "support/FileCompare.h"
#include "support/FileSizeLimit.h"
#include "support/ItemHook.h"
#include "support/ModuleHost.h"
#include "support/ModuleTest.h"
#include "support/TestDatabase.h"
#include "support/TestEnv.h"

#include "rtl/Errors.h"
#include "vcl/Label.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <gtest/gtest.h>

#include <optional>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testdb::Backend;
using testdb::BackendName;
using testdb::Backends;

QStringList Entries(const QString& dir) {
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Each entry with its kind, so that a device or link replaced by a regular file shows.
QStringList Kinds(const QString& dir) {
    QStringList out;
    for (const QString& name : Entries(dir)) {
        const QFileInfo info(QDir(dir).filePath(name));
        const char* kind = info.isSymLink() ? "link"
                           : info.isDir()   ? "folder"
                           : info.isFile()  ? "file"
                                            : "device";
        out << name + u':' + QLatin1String(kind);
    }
    return out;
}

// Another connection of this process that holds the database's write lock: no reader gets in
// until it lets go.
class WriterLock {
public:
    explicit WriterLock(const QString& path) {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        m_held = sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~WriterLock() { Release(); }
    bool Held() const { return m_held; }
    void Release() {
        if (m_db) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(m_db);
            m_db = nullptr;
        }
    }

private:
    sqlite3* m_db = nullptr;
    bool m_held = false;
};

// Garbage over the first bytes of a table's root page, in place, with the file's change counter
// moved on as a writer moves it, so that a reader does not keep the page it had; Restore puts the
// bytes back the same way.
class DamagedTable {
public:
    DamagedTable(const QString& path, const char* table) : m_path(path) {
        const testdb::Rows page = testdb::SqliteQuery(
            path, QStringLiteral("SELECT (SELECT rootpage FROM sqlite_schema WHERE name = '%1'), "
                                 "(SELECT page_size FROM pragma_page_size)")
                      .arg(QLatin1String(table)));
        m_offset = (page[0][0].toLongLong() - 1) * page[0][1].toLongLong();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        f.seek(m_offset);
        m_saved = f.read(64);
        Write(QByteArray(64, '\xA5'));
    }
    void Restore() { Write(m_saved); }

private:
    void Write(const QByteArray& bytes) {
        QFile f(m_path);
        f.open(QIODevice::ReadWrite);
        f.seek(m_offset);
        f.write(bytes);
        f.seek(24); // the file change counter, big-endian
        const QByteArray c = f.read(4);
        quint32 counter = (quint32(uchar(c[0])) << 24) | (quint32(uchar(c[1])) << 16) |
                          (quint32(uchar(c[2])) << 8) | quint32(uchar(c[3]));
        ++counter;
        const char next[4] = {char(counter >> 24), char(counter >> 16), char(counter >> 8),
                              char(counter)};
        f.seek(24);
        f.write(next, 4);
    }

    QString m_path;
    qint64 m_offset = 0;
    QByteArray m_saved;
};

// A character device like /dev/full in the test's own folder (root may make one), else a link to
// the real one; either way the save must not put a regular file in its place.
QString FullDevice(const QString& path) {
    if (mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 7)) != 0)
        QFile::link(QStringLiteral("/dev/full"), path);
    return path;
}

const QByteArray kOld = "contenido anterior\r\n";
const char* kJournalDone = "Interfaz Nómina generada exitosamente";
const char* kPartnersDone = "Registro de terceros SAP creado exitosamente";
const char* kJournalStopped = "Interfaz Nómina detenida: no se guardó ningún archivo";
const char* kPartnersStopped = "Registro de terceros SAP detenido: no se guardó ningún archivo";

class FaultTest : public testenv::ModuleTest {
public:
    using ModuleTest::Out; // for the cases' set-ups

    // The database of the fixture on the backend, loaded and shown.
    void LoadWith(const QString& fixture) {
        LoadModule(testenv::ReadText(testenv::ReferencePath(fixture)));
        NewCase();
    }
    // The boxes since the case began: the scripted dialogs keep every box of the test.
    void NewCase() {
        m_errorsBefore = int(host.Dialogs().ErrorTexts().size());
        m_messagesBefore = int(host.Dialogs().MessageBoxes().size());
    }
    QStringList Errors() { return ModuleTest::Errors().mid(m_errorsBefore); }
    QStringList Messages() { return ModuleTest::Messages().mid(m_messagesBefore); }
    QString Label(const char* name) {
        return host.Find<vcl::TLabel>(QString::fromLatin1(name))->Caption();
    }
    bool AcceptEnabled() { return host.Find<QWidget>(QStringLiteral("BitBtnAcepta"))->isEnabled(); }

    // "Nómina" for January of the worked examples, preview open.
    void Journal() {
        host.ChooseReport(0);
        host.Type("EdtFecInic", "01/01/2024");
        host.Type("EdtFecFina", "31/01/2024");
        host.Type("EdtCodProt", "5");
        host.OpenPreview();
    }
    // "Registro de Terceros" for February of the coverage fixture (three employees hired).
    void Partners() {
        host.ChooseReport(5);
        host.Type("EdtFecInic", "01/02/2024");
        host.Type("EdtFecFina", "29/02/2024");
    }

    // The next run, to a fresh name, writes its files and reports success: the window is ready.
    void ExpectNextRunSucceeds(bool partners) {
        SCOPED_TRACE("the run after the fault");
        const int errors = int(Errors().size());
        const int messages = int(Messages().size());
        const QString file = Out(QStringLiteral("despues%1.csv").arg(++m_after));
        if (partners)
            Partners();
        else
            Journal();
        host.Accept(file);
        EXPECT_EQ(Errors().size(), errors) << Errors().join('\n').toStdString();
        ASSERT_EQ(Messages().size(), messages + 1);
        if (partners) {
            EXPECT_EQ(Messages().last(), QString::fromUtf8(kPartnersDone));
            EXPECT_TRUE(testenv::SameBytes(file, "cov_partners.csv"));
        } else {
            EXPECT_EQ(Messages().last(), QString::fromUtf8(kJournalDone));
            EXPECT_TRUE(testenv::SameBytes(file, "worked_lines.csv"));
        }
        EXPECT_TRUE(host.Dialogs().QueuesEmpty());
        EXPECT_TRUE(host.Dialogs().Failures().isEmpty())
            << host.Dialogs().Failures().join('\n').toStdString();
    }

private:
    int m_after = 0;
    int m_errorsBefore = 0;
    int m_messagesBefore = 0;
};

// A writer that dies in the middle of its transaction (a child process, killed before it
// commits) leaves its rollback journal beside the file, for the next writer to roll back.
void WriterDiesMidTransaction(const QString& path) {
    const pid_t child = fork();
    if (child == 0) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // A small cache, so that the changed pages reach the file before the commit.
        sqlite3_exec(db,
                     "PRAGMA cache_size = 1; BEGIN; CREATE TABLE RELLENO (X); WITH RECURSIVE "
                     "G(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM G WHERE I < 2000) INSERT "
                     "INTO RELLENO SELECT randomblob(500) FROM G;",
                     nullptr, nullptr, nullptr);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

// The message a failed load leaves with the host, and nothing shown by the module itself.
QString LoadError(testenv::ModuleHost& host, const testenv::Session& session) {
    try {
        host.Load(session);
    } catch (const rtl::Exception& e) {
        EXPECT_TRUE(host.Dialogs().Boxes().isEmpty());
        return e.Message();
    }
    ADD_FAILURE() << "the load did not fail";
    return QString();
}

TEST(DatabaseAtLoad, MissingUnreadableCorruptOrLockedFile) {
    const auto dir = testenv::NewTempDir();
    const QString good = testdb::SqliteFromSchema(dir->path(), testenv::WorkedExampleSql());
    const QByteArray goodBytes = testenv::ReadFile(good);
    struct Case {
        const char* name;
        std::function<QString(const QString& path)> make; // the database path of the case
        const char* cause;
    };
    const Case cases[] = {
        {"missing", [](const QString& p) { return p; }, "no existe"},
        {"a folder in its place",
         [](const QString& p) {
             QDir().mkpath(p);
             return p;
         },
         "es una carpeta"},
        {"not a database",
         [](const QString& p) {
             testenv::WriteFile(p, "COD_EMPR,NOM_EMPR\r\n1,BRIVANTA\r\n");
             return p;
         },
         "no es una base de datos"},
        {"truncated",
         [&](const QString& p) {
             testenv::WriteFile(p, goodBytes.left(goodBytes.size() / 3));
             return p;
         },
         "dañada"},
        {"companies' table damaged",
         [&](const QString& p) {
             testenv::WriteFile(p, goodBytes);
             DamagedTable(p, "GN_EMPRE");
             return p;
         },
         "dañada"},
        {"an empty file, which SQLite takes for an empty database",
         [](const QString& p) {
             testenv::WriteFile(p, QByteArray());
             return p;
         },
         "no es una base de datos de nómina"},
        {"a database of another program",
         [](const QString& p) {
             testenv::WriteFile(p, QByteArray());
             testdb::SqliteExec(p, QStringLiteral("CREATE TABLE CLIENTES (ID INTEGER)"));
             return p;
         },
         "no es una base de datos de nómina"},
        {"a payroll database without its employees",
         [&](const QString& p) {
             testenv::WriteFile(p, goodBytes);
             testdb::SqliteExec(p, QStringLiteral("DROP TABLE BI_EMPLE"));
             return p;
         },
         "le faltan las tablas BI_EMPLE"},
        {"a writer's journal left behind by a crash",
         [&](const QString& p) {
             testenv::WriteFile(p, goodBytes);
             WriterDiesMidTransaction(p);
             EXPECT_TRUE(QFileInfo::exists(p + QStringLiteral("-journal")));
             return p;
         },
         "una escritura interrumpida dejó su diario"},
        {"a named pipe, which no writer opens",
         [](const QString& p) {
             mkfifo(QFile::encodeName(p).constData(), 0600);
             return p;
         },
         "no es un archivo normal (una tubería con nombre)"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.make(dir->filePath(QStringLiteral("caso%1.db").arg(++n)));
        const QByteArray before = QFileInfo(path).isFile() ? testenv::ReadFile(path) : QByteArray();
        const QStringList entries = Entries(dir->path());
        testenv::ModuleHost host;
        const QString message = LoadError(host, testenv::SqliteSession(path));
        // The file and what is wrong with it, whether opening or the first reading found it,
        // in the person's words: no text of the engine's.
        EXPECT_TRUE(message.contains("la base de datos '" + path + "'")) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.cause))) << message.toStdString();
        for (const char* english : {"attempt", "no such", "database", "malformed", "file is"})
            EXPECT_FALSE(message.contains(QLatin1String(english))) << message.toStdString();
        EXPECT_EQ(Entries(dir->path()), entries); // nothing created beside it
        if (QFileInfo(path).isFile()) {
            EXPECT_EQ(testenv::ReadFile(path), before);
        }
        // The host unloads what the failed load left and loads the right database.
        host.Unload();
        ASSERT_NE(host.Load(testenv::SqliteSession(good)), nullptr);
        EXPECT_TRUE(host.Dialogs().Boxes().isEmpty());
    }
    EXPECT_EQ(testenv::ReadFile(good), goodBytes);
}

TEST(DatabaseAtLoad, LockedByAWriter) {
    const auto dir = testenv::NewTempDir();
    const QString path = testdb::SqliteFromSchema(dir->path(), testenv::WorkedExampleSql());
    const QByteArray before = testenv::ReadFile(path);
    testenv::ModuleHost host;
    {
        WriterLock lock(path);
        ASSERT_TRUE(lock.Held());
        const QString message = LoadError(host, testenv::SqliteSession(path));
        EXPECT_TRUE(message.contains(path)) << message.toStdString();
        EXPECT_TRUE(message.contains("bloqueada por otro proceso")) << message.toStdString();
    }
    EXPECT_EQ(testenv::ReadFile(path), before);
    host.Unload();
    EXPECT_NE(host.Load(testenv::SqliteSession(path)), nullptr);
}

TEST(ServerAtLoad, WrongPasswordMissingDatabaseOrNoServer) {
    if (!testdb::PgAvailable())
        GTEST_SKIP() << "no PostgreSQL server in this run";
    testdb::PgDatabase db = testdb::PostgresFromSchema(testenv::WorkedExampleSql());
    const testenv::Session right = testenv::PgSession(db);
    const testdb::PgDatabase empty = testdb::PostgresEmpty();
    const auto dir = testenv::NewTempDir(); // a socket folder where no server listens
    // A port where nothing listens: one that a socket of ours held and let go.
    const QString wrongPassword = QStringLiteral("Clave-Errónea-7Kx2");
    struct Case {
        const char* name;
        std::function<void(testenv::Session&)> change;
        const char* cause;
    };
    const Case cases[] = {
        {"wrong password", [&](testenv::Session& s) { s.password = wrongPassword; },
         "el servidor rechazó la contraseña del usuario"},
        {"missing database", [](testenv::Session& s) { s.alias += QStringLiteral("_no_existe"); },
         "la base de datos no existe en el servidor"},
        {"no server at the port",
         [&](testenv::Session& s) { s.server = QStringLiteral("127.0.0.1:1"); },
         "no hay ningún servidor PostgreSQL escuchando en esa dirección y puerto"},
        {"no server at the socket folder",
         [&](testenv::Session& s) { s.server = dir->path() + QStringLiteral(":5432"); },
         "no hay ningún servidor PostgreSQL en esa carpeta de socket"},
        {"a database of the server without the payroll tables",
         [&](testenv::Session& s) { s.alias = empty.dbName; }, "no es una base de datos de nómina"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::Session session = right;
        c.change(session);
        testenv::ModuleHost host;
        const QString message = LoadError(host, session);
        EXPECT_TRUE(message.startsWith("No se pudo conectar con el servidor de aplicaciones"))
            << message.toStdString();
        EXPECT_TRUE(message.contains(session.alias)) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.cause))) << message.toStdString();
        for (const char* english : {"failed", "does not exist", "refused", "such file"})
            EXPECT_FALSE(message.contains(QLatin1String(english))) << message.toStdString();
        EXPECT_FALSE(message.contains(db.password));
        EXPECT_FALSE(message.contains(wrongPassword));
        host.Unload();
        ASSERT_NE(host.Load(right), nullptr);
    }
}

// SQLite only: the file is the database.
class SqliteRunFault : public FaultTest {};

TEST_P(SqliteRunFault, DamagedOrLockedDatabaseBeforeTheRun) {
    LoadWith("worked_examples.sql");
    testenv::WriteFile(Out("enero.csv"), kOld);
    const QByteArray databaseBefore = testenv::ReadFile(database);
    struct Case {
        const char* name;
        std::function<std::function<void()>()> breakIt; // returns how to mend it
        const char* cause;
    };
    const Case cases[] = {
        {"movements' table damaged",
         [&] {
             auto damage = std::make_shared<DamagedTable>(database, "NM_NCMOV");
             return std::function<void()>([damage] { damage->Restore(); });
         },
         "dañada"},
        {"locked by a writer",
         [&] {
             auto lock = std::make_shared<WriterLock>(database);
             EXPECT_TRUE(lock->Held());
             return std::function<void()>([lock] { lock->Release(); });
         },
         "bloqueada por otro proceso"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewCase();
        Journal();
        ASSERT_TRUE(Errors().isEmpty());
        const std::function<void()> mend = c.breakIt();
        host.Find<QAbstractButton>(QStringLiteral("BitBtnAcepta"))->click(); // no file is asked
        mend();
        ASSERT_EQ(Errors().size(), 1);
        EXPECT_TRUE(Messages().isEmpty());
        EXPECT_TRUE(Errors().last().contains("la base de datos '" + database + "'"))
            << Errors().last().toStdString();
        EXPECT_TRUE(Errors().last().contains(QString::fromUtf8(c.cause)))
            << Errors().last().toStdString();
        EXPECT_TRUE(host.Dialogs().Failures().isEmpty()); // refused before the file is asked
        EXPECT_EQ(testenv::ReadFile(Out("enero.csv")), kOld);
        EXPECT_FALSE(QFile::exists(Out("ENCABEZADO_enero.csv")));
        EXPECT_TRUE(AcceptEnabled());
    }
    // Nothing written to the database but the change counter that the damage moved.
    QByteArray after = testenv::ReadFile(database);
    after.replace(24, 4, databaseBefore.mid(24, 4));
    EXPECT_EQ(after, databaseBefore);
    ExpectNextRunSucceeds(false);
}

// The partner run reads one state of the file from its first employee to its last: a writer that
// comes in between is kept out until the run ends, and then gets in.
TEST_P(SqliteRunFault, AWriterWaitsForThePartnerRun) {
    LoadWith(QStringLiteral("coverage.sql"));
    std::shared_ptr<WriterLock> lock;
    testenv::AtItem writer(2, [&](QWidget&) { lock = std::make_shared<WriterLock>(database); });
    Partners();
    host.Accept(Out("terceros.csv"));
    ASSERT_TRUE(writer.Done());
    EXPECT_FALSE(lock->Held());
    lock.reset();
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
    EXPECT_EQ(Messages(), QStringList{QString::fromUtf8(kPartnersDone)});
    EXPECT_TRUE(testenv::SameBytes(Out("terceros.csv"), "cov_partners.csv"));
    EXPECT_TRUE(WriterLock(database).Held());
}

INSTANTIATE_TEST_SUITE_P(Sqlite, SqliteRunFault, testing::Values(Backend::Sqlite), BackendName);

// Between two items the server goes: PostgreSQL ends the session's backend; for the SQLite
// journal run a writer takes the file; the SQLite partner run holds its read of the file, so
// there the file goes away and the connection with it. The item's lookup fails, nothing is saved,
// the next run reconnects.
TEST_P(FaultTest, ServerLostBetweenTwoItems) {
    struct Case {
        const char* name;
        bool partners;
        const char* fixture;
        const char* sqliteCause;
    };
    for (const Case& c :
         {Case{"journal run", false, "worked_examples.sql", "bloqueada por otro proceso"},
          Case{"partner run", true, "coverage.sql", "el archivo no existe"}}) {
        SCOPED_TRACE(c.name);
        LoadWith(QString::fromLatin1(c.fixture));
        testenv::WriteFile(Out("corte.csv"), kOld);
        std::shared_ptr<WriterLock> lock;
        const QString moved = database + QStringLiteral(".fuera");
        testenv::AtItem cut(2, [&](QWidget&) {
            if (IsPg()) {
                pg->Query(QStringLiteral("SELECT pg_terminate_backend(pid, 5000) FROM "
                                         "pg_stat_activity WHERE application_name = "
                                         "'veltra-appserver' AND datname = '%1'")
                              .arg(pg->dbName));
            } else if (c.partners) {
                ASSERT_TRUE(QFile::rename(database, moved));
                host.DropConnection();
            } else {
                lock = std::make_shared<WriterLock>(database);
            }
        });
        if (c.partners)
            Partners();
        else
            Journal();
        host.Accept(Out("corte.csv"));
        if (lock)
            lock->Release();
        if (QFile::exists(moved)) {
            ASSERT_TRUE(QFile::rename(moved, database));
        }
        EXPECT_TRUE(cut.Done());
        ASSERT_EQ(Errors().size(), 1);
        EXPECT_TRUE(
            Errors()[0].contains(IsPg() ? "Se perdió la conexión con el servidor" : c.sqliteCause))
            << Errors()[0].toStdString();
        EXPECT_TRUE(Messages().isEmpty());
        EXPECT_EQ(testenv::ReadFile(Out("corte.csv")), kOld);
        EXPECT_FALSE(QFile::exists(Out("ENCABEZADO_corte.csv"))); // no header without lines
        if (!c.partners) {
            EXPECT_EQ(Label("LblNroRegistros"), "Nro. Registros: 0"); // the closing steps ran
        }
        EXPECT_TRUE(AcceptEnabled());
        ExpectNextRunSucceeds(c.partners);
        host.Unload();
        pg.reset();
    }
}

// chattr +i on a file: nobody, root included, may replace it until the attribute goes. False where
// the file system or the process cannot set it.
bool SetImmutable(const QString& path, bool on) {
    QProcess chattr;
    chattr.setProcessChannelMode(QProcess::MergedChannels);
    chattr.start(QStringLiteral("chattr"),
                 {on ? QStringLiteral("+i") : QStringLiteral("-i"), path});
    return chattr.waitForFinished() && chattr.exitStatus() == QProcess::NormalExit &&
           chattr.exitCode() == 0;
}

// Each failure of a save, before the run (a name that cannot be written) or at its end (the disk,
// the rename of the header): one Spanish message that names the file and the cause, and every file
// there was stays as it was, with no stray temporary file.
TEST_P(FaultTest, SavesThatFail) {
    struct Case {
        const char* name;
        bool partners;
        // Sets the folder up and returns the chosen name.
        std::function<QString(FaultTest&)> prepare;
        // The file whose save failed, in the chosen file's folder, and the cause shown.
        const char* failing;
        const char* cause;
        rlim_t diskLimit; // 0: none
        bool atTheEnd;    // the run went through and its save failed: the window stays
    };
    const Case cases[] = {
        {"journal: target folder missing", false,
         [](FaultTest& t) { return t.Out("no-existe/enero.csv"); }, "enero.csv",
         "La carpeta no existe.", 0, false},
        {"partners: target folder missing", true,
         [](FaultTest& t) { return t.Out("no-existe/terceros.csv"); }, "terceros.csv",
         "La carpeta no existe.", 0, false},
        {"journal: a parent that is a regular file", false,
         [](FaultTest& t) {
             testenv::WriteFile(t.Out("plano"), kOld);
             return t.Out("plano/enero.csv");
         },
         "enero.csv", "Una parte de la ruta no es una carpeta.", 0, false},
        {"partners: a parent that is a regular file", true,
         [](FaultTest& t) {
             testenv::WriteFile(t.Out("plano"), kOld);
             return t.Out("plano/terceros.csv");
         },
         "terceros.csv", "Una parte de la ruta no es una carpeta.", 0, false},
        {"journal: the lines file is a full device", false,
         [](FaultTest& t) { return FullDevice(t.Out("lleno.csv")); }, "lleno.csv",
         "No es un archivo normal.", 0, false},
        // A name without an extension would get the save dialog's ".csv": a link with one.
        {"partners: a link to /dev/full", true,
         [](FaultTest& t) {
             QFile::link(QStringLiteral("/dev/full"), t.Out("lleno.csv"));
             return t.Out("lleno.csv");
         },
         "lleno.csv", "No es un archivo normal.", 0, false},
        {"journal: the lines file is a folder", false,
         [](FaultTest& t) {
             QDir().mkpath(t.Out("enero.csv"));
             return t.Out("enero.csv");
         },
         "enero.csv", "Es una carpeta.", 0, false},
        {"journal: the disk fills while the lines are written", false,
         [](FaultTest& t) {
             testenv::WriteFile(t.Out("enero.csv"), kOld);
             testenv::WriteFile(t.Out("ENCABEZADO_enero.csv"), kOld);
             return t.Out("enero.csv");
         },
         "enero.csv", "pasa del tamaño", 300, true},
        {"partners: the disk fills", true,
         [](FaultTest& t) {
             testenv::WriteFile(t.Out("terceros.csv"), kOld);
             return t.Out("terceros.csv");
         },
         "terceros.csv", "pasa del tamaño", 300, true},
        {"journal: the header is a folder, the lines could be written", false,
         [](FaultTest& t) {
             testenv::WriteFile(t.Out("enero.csv"), kOld);
             QDir().mkpath(t.Out("ENCABEZADO_enero.csv"));
             return t.Out("enero.csv");
         },
         "ENCABEZADO_enero.csv", "Es una carpeta.", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadWith(QString::fromLatin1(c.partners ? "coverage.sql" : "worked_examples.sql"));
        const QString target = c.prepare(*this);
        // Every file there is now must stay as it is.
        QMap<QString, QByteArray> files;
        for (const QString& name : Entries(dir->path()))
            if (QFileInfo(Out(name)).isFile() && !name.endsWith(".db"))
                files[name] = testenv::ReadFile(Out(name));
        const QStringList kinds = Kinds(dir->path());
        if (c.partners)
            Partners();
        else
            Journal();
        {
            std::optional<testenv::FileSizeLimit> full;
            if (c.diskLimit)
                full.emplace(c.diskLimit);
            host.Accept(target);
        }
        ASSERT_EQ(Errors().size(), 1) << Messages().join('|').toStdString();
        EXPECT_TRUE(Messages().isEmpty());
        const QString named = QFileInfo(target).dir().filePath(QString::fromLatin1(c.failing));
        EXPECT_TRUE(Errors()[0].startsWith("No se puede crear el archivo \"" + named + "\""))
            << Errors()[0].toStdString();
        EXPECT_TRUE(Errors()[0].contains(QString::fromUtf8(c.cause))) << Errors()[0].toStdString();
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            EXPECT_EQ(testenv::ReadFile(Out(it.key())), it.value()) << it.key().toStdString();
        }
        EXPECT_EQ(Kinds(dir->path()), kinds) << "a stray, missing or replaced file";
        EXPECT_TRUE(AcceptEnabled());
        // A failed save of the files leaves the finished window for the person, who closes it,
        // and that is its end; a name refused before the run opens no window.
        QPointer<QWidget> progress = testenv::ModuleHost::FindTopLevel<QWidget>("FrmInfoP50");
        EXPECT_EQ(!progress.isNull(), c.atTheEnd);
        if (progress) {
            EXPECT_TRUE(progress->isVisible());
            auto* exit = progress->findChild<QAbstractButton*>(QStringLiteral("BSalir"));
            ASSERT_TRUE(exit->isEnabled());
            exit->click();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(progress.isNull()) << "the closed window lives on";
        }
        ExpectNextRunSucceeds(c.partners);
        host.Unload();
        pg.reset();
    }
    EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/full")).isFile());
}

// The lines are in place when the header cannot be renamed over an immutable old header: the old
// lines come back, and the folder holds the old pair byte for byte.
TEST_P(FaultTest, AHeaderThatCannotBeReplacedPutsTheOldLinesBack) {
    LoadWith(QStringLiteral("worked_examples.sql"));
    testenv::WriteFile(Out("enero.csv"), kOld);
    const QByteArray oldHeader = "encabezado anterior\r\n";
    testenv::WriteFile(Out("ENCABEZADO_enero.csv"), oldHeader);
    if (!SetImmutable(Out("ENCABEZADO_enero.csv"), true))
        GTEST_SKIP() << "chattr +i is not available here";
    const QStringList kinds = Kinds(dir->path());
    Journal();
    host.Accept(Out("enero.csv"));
    SetImmutable(Out("ENCABEZADO_enero.csv"), false);
    ASSERT_EQ(Errors().size(), 1);
    EXPECT_TRUE(Errors()[0].startsWith("No se puede crear el archivo \"" +
                                       Out("ENCABEZADO_enero.csv") + "\""))
        << Errors()[0].toStdString();
    EXPECT_TRUE(Errors()[0].contains(QString::fromUtf8("no está permitida")))
        << Errors()[0].toStdString();
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_EQ(testenv::ReadFile(Out("enero.csv")), kOld);
    EXPECT_EQ(testenv::ReadFile(Out("ENCABEZADO_enero.csv")), oldHeader);
    EXPECT_EQ(Kinds(dir->path()), kinds) << "a stray, missing or replaced file";
    if (QPointer<QWidget> progress = testenv::ModuleHost::FindTopLevel<QWidget>("FrmInfoP50"))
        progress->findChild<QAbstractButton*>(QStringLiteral("BSalir"))->click();
    ExpectNextRunSucceeds(false);
}

TEST_P(FaultTest, StopsAtTheFirstAndTheLastItemAndASecondClick) {
    struct Case {
        const char* name;
        bool partners;
        int item;
        int clicks;
    };
    // Two journal lines in January; three employees hired in February.
    const Case cases[] = {
        {"journal, first item", false, 1, 1}, {"journal, last item", false, 2, 1},
        {"journal, two clicks", false, 1, 2}, {"partners, first item", true, 1, 1},
        {"partners, last item", true, 3, 1},  {"partners, two clicks", true, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadWith(QString::fromLatin1(c.partners ? "coverage.sql" : "worked_examples.sql"));
        testenv::WriteFile(Out("alto.csv"), kOld);
        testenv::AtItem stop(c.item, [&](QWidget& window) {
            for (int i = 0; i < c.clicks; ++i)
                testenv::ClickStop(window);
        });
        if (c.partners)
            Partners();
        else
            Journal();
        host.Accept(Out("alto.csv"));
        EXPECT_TRUE(stop.Done());
        EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
        EXPECT_EQ(Messages(),
                  QStringList{QString::fromUtf8(c.partners ? kPartnersStopped : kJournalStopped)});
        // Neither file of the pair is written: the old ones stay, and no header appears.
        EXPECT_EQ(testenv::ReadFile(Out("alto.csv")), kOld);
        EXPECT_EQ(Entries(dir->path()).filter(".csv"), QStringList{"alto.csv"});
        EXPECT_TRUE(AcceptEnabled());
        ExpectNextRunSucceeds(c.partners);
        host.Unload();
        pg.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, FaultTest, testing::ValuesIn(Backends()), BackendName);

} // namespace
