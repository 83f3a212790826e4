// Save targets turned against the person, run from outside with nmirbto-export: the session's own
// files, links planted in a shared folder, one file under two names, names that are no file name,
// full and read-only disks, two runs into one name at once, and termination signals mid-run. A
// refused or failed save says why in Spanish, exits non-zero and leaves every file byte for byte.
#include "support/DemoDatabase.h"
#include "support/FileCompare.h"
#include "support/HostProcess.h"
#include "support/ItemHook.h"
#include "support/ModuleHost.h"
#include "support/ModuleTest.h"
#include "support/OtherUser.h"
#include "support/TestDatabase.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kOld = "contenido anterior\r\n";
constexpr uid_t kOther = 12345; // another user, who plants links
constexpr uid_t kOwner = 23456; // the owner of a shared folder

using Result = testenv::HostResult;
using testenv::Show;

// Every entry under a folder, links not followed: its kind, owner, mode and bytes.
QMap<QString, QString> Snapshot(const QString& root) {
    QMap<QString, QString> out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        lstat(QFile::encodeName(path).constData(), &st);
        QString entry = QStringLiteral("%1 %2:%3 %4 ")
                            .arg(st.st_mode, 0, 8)
                            .arg(st.st_uid)
                            .arg(st.st_gid)
                            .arg(st.st_size);
        if (S_ISREG(st.st_mode))
            entry += QString::fromLatin1(testenv::ReadFile(path).toHex());
        else if (S_ISLNK(st.st_mode))
            entry += QFileInfo(path).symLinkTarget();
        out[QDir(root).relativeFilePath(path)] = entry;
    }
    return out;
}

// The entries that differ between two snapshots, named, for a readable failure.
std::string Differences(const QMap<QString, QString>& before, const QMap<QString, QString>& after) {
    QStringList out;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!after.contains(it.key()))
            out << "gone: " + it.key();
        else if (after.value(it.key()) != it.value())
            out << "changed: " + it.key() + " (" + it.value().left(24) + " -> " +
                       after.value(it.key()).left(24) + ")";
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key()))
            out << "new: " + it.key();
    return out.join('\n').toStdString();
}

struct SaveTargets : testing::Test {
    std::unique_ptr<QTemporaryDir> dir = testenv::NewTempDir();
    // The runs' history, outside the folder whose files are compared, and never the history of
    // the person who runs the tests.
    std::unique_ptr<QTemporaryDir> dataHome = testenv::NewTempDir();
    // The worked examples: January's journal run and its one hire; what matters here is where the
    // files go, not what they hold.
    QString db = testdb::SqliteFromSchema(dir->path(), testenv::WorkedExampleSql());

    QString Path(const QString& name) const { return QDir(dir->path()).filePath(name); }
    QString Settings() const { return Path("config/veltra/conexion.ini"); }
    QString History() const { return QDir(dataHome->path()).filePath("veltra/historial.sqlite"); }

    QProcessEnvironment Environment() const {
        return testenv::SchedulerEnvironment(dir->path(), dataHome->path());
    }

    // The programs' folder that user kOther may run (a copy in `copy` when the build's is closed
    // to it), or empty with why not: that user must reach the session's database too.
    QString ProgramsOfOther(std::unique_ptr<QTemporaryDir>& copy, QString& why) const {
        QString bin = testenv::BinDirFor(kOther, copy, why);
        if (!bin.isEmpty() && !testenv::ReachableBy(kOther, {db})) {
            why = QStringLiteral("user %1 cannot read %2: the temporary folder is closed to others")
                      .arg(kOther)
                      .arg(db);
            return {};
        }
        return bin;
    }

    std::unique_ptr<QProcess> Start(const QStringList& args) const {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(Environment());
        p->start(QDir(testenv::BinDir()).filePath("nmirbto-export"), args);
        EXPECT_TRUE(p->waitForStarted());
        return p;
    }
    Result Run(const QStringList& args) const { return testenv::Finish(*Start(args)); }

    // A journal run (report nomina) or the partner run of January into out.
    static QStringList Journal(const QString& database, const QString& out) {
        return {"--db", database, "--company",  "1",    "--report",   "nomina", "--prototype",
                "5",    "--from", "2024-01-01", "--to", "2024-01-31", "--out",  out};
    }
    static QStringList Partners(const QString& database, const QString& out) {
        return {"--db",   database,     "--company", "1",          "--report", "registro-terceros",
                "--from", "2024-01-01", "--to",      "2024-01-31", "--out",    out};
    }

    void WriteSettings() const {
        QDir().mkpath(QFileInfo(Settings()).path());
        testenv::WriteFile(Settings(), "[Conexion]\nProtocolo=sqlite\nServidor=" +
                                           QFile::encodeName(db) + "\nEmpresa=1\n");
    }
};

bool IsRoot() {
    return geteuid() == 0;
}

void Chown(const QString& path, uid_t uid, bool link = false) {
    const QByteArray p = QFile::encodeName(path);
    ASSERT_EQ(link ? lchown(p.constData(), uid, uid) : chown(p.constData(), uid, uid), 0);
}

// Names that would destroy the session's own files, or that are no file name: refused before the
// run, the Spanish cause on standard error, exit 1, and nothing in the folder changed.
TEST_F(SaveTargets, RefusedBeforeAnythingIsWritten) {
    WriteSettings();
    // A copy of the database whose name is the header of a lines name.
    const QString headerDb = Path("ENCABEZADO_x.sqlite");
    ASSERT_TRUE(QFile::copy(db, headerDb));
    QDir().mkpath(Path("carpeta.csv"));
    QDir().mkpath(Path("sub"));
    testenv::WriteFile(Path("ENCABEZADO_a.csv"), kOld);
    ASSERT_TRUE(QFile::link("ENCABEZADO_a.csv", Path("a.csv")));
    ASSERT_TRUE(QFile::link(db, Path("enlace-a-la-base.csv")));
    struct Case {
        const char* name;
        QStringList args;
        QString named; // the file the message names
        const char* cause;
    };
    const QString dbName = QFileInfo(db).fileName();
    const Case cases[] = {
        {"lines over the database", Journal(db, db), db, "Es la base de datos de la sesión."},
        {"partner file over the database", Partners(db, db), db,
         "Es la base de datos de la sesión."},
        {"the header over the database", Journal(headerDb, Path("x.sqlite")), headerDb,
         "Es la base de datos de la sesión."},
        {"a link to the database", Journal(db, Path("enlace-a-la-base.csv")),
         Path("enlace-a-la-base.csv"), "Es la base de datos de la sesión."},
        {"the rollback journal", Journal(db, db + "-journal"), db + "-journal",
         "Es un archivo de trabajo de la base de datos de la sesión."},
        {"the write-ahead log", Partners(db, db + "-wal"), db + "-wal",
         "Es un archivo de trabajo de la base de datos de la sesión."},
        {"the shared memory file", Journal(db, db + "-shm"), db + "-shm",
         "Es un archivo de trabajo de la base de datos de la sesión."},
        {"the database through another path", Journal(db, Path("sub/../" + dbName)),
         Path("sub/../" + dbName), "Es la base de datos de la sesión."},
        {"the settings file", Journal(db, Settings()), Settings(),
         "Es el archivo de configuración de la conexión."},
        {"partner file over the settings file", Partners(db, Settings()), Settings(),
         "Es el archivo de configuración de la conexión."},
        {"the history of runs", Journal(db, History()), History(), "Es el historial de corridas."},
        {"partner file over the history", Partners(db, History()), History(),
         "Es el historial de corridas."},
        {"header and lines one file", Journal(db, Path("a.csv")), Path("ENCABEZADO_a.csv"),
         "Es el mismo archivo que"},
        {"a folder with a slash", Journal(db, Path("sub/")), Path("sub/.csv"),
         "Falta el nombre del archivo."},
        {"the root folder", Journal(db, "/"), "/.csv", "Falta el nombre del archivo."},
        {"a dot", Journal(db, Path(".")), Path("..csv"), "Falta el nombre del archivo."},
        {"a blank", Journal(db, Path(" ")), Path(" .csv"), "Falta el nombre del archivo."},
        {"partners: a blank", Partners(db, Path(" ")), Path(" .csv"),
         "Falta el nombre del archivo."},
        {"an existing folder", Journal(db, Path("carpeta.csv")), Path("carpeta.csv"),
         "Es una carpeta."},
    };
    QDir().mkpath(QFileInfo(History()).path());
    testenv::WriteFile(History(), kOld);
    Environment(); // its runtime folder, made before the snapshot
    const QMap<QString, QString> before = Snapshot(dir->path());
    const QStringList rootBefore = QDir("/").entryList(QDir::AllEntries | QDir::Hidden);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 1) << Show(r);
        EXPECT_TRUE(r.err.contains("No se puede crear el archivo \"" + c.named + "\". " +
                                   QString::fromUtf8(c.cause)))
            << Show(r);
        EXPECT_TRUE(r.out.isEmpty()) << Show(r); // no closing message
        EXPECT_EQ(Snapshot(dir->path()), before);
    }
    EXPECT_EQ(testenv::ReadFile(History()), QByteArray(kOld));
    EXPECT_EQ(QDir("/").entryList(QDir::AllEntries | QDir::Hidden), rootBefore);
}

// The last part of a target that is a link in a sticky folder anyone may write is followed only
// when this user or the folder's owner made it; elsewhere a link is followed as always.
TEST_F(SaveTargets, LinksInASharedFolder) {
    if (!IsRoot())
        GTEST_SKIP() << "planting another user's link needs root";
    struct Case {
        const char* name;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        bool header; // the planted link is the header's name, else the lines'
        bool followed;
    };
    const Case cases[] = {
        {"another user's lines link in /tmp-like folder", 01777, 0, kOther, false, false},
        {"another user's header link in /tmp-like folder", 01777, 0, kOther, true, false},
        {"another user's link in a folder he owns", 01777, kOther, kOther, false, true},
        {"the folder owner's link", 01777, kOwner, kOwner, false, true},
        {"this user's own link", 01777, kOwner, 0, true, true},
        {"another user's link in a folder not shared", 0755, 0, kOther, false, true},
        {"another user's link in a shared folder without the sticky bit", 0777, 0, kOther, true,
         true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shared = Path(QStringLiteral("compartida%1").arg(++n));
        const QString victim = Path(QStringLiteral("victima%1").arg(n));
        QDir().mkpath(shared);
        QDir().mkpath(victim);
        ASSERT_EQ(chmod(QFile::encodeName(shared).constData(), c.folderMode), 0);
        Chown(shared, c.folderOwner);
        const QString passwd = victim + "/passwd";
        testenv::WriteFile(passwd, kOld);
        const QString link = shared + (c.header ? "/ENCABEZADO_nomina.csv" : "/nomina.csv");
        ASSERT_TRUE(QFile::link(passwd, link));
        Chown(link, c.linkOwner, true);
        Environment();
        const QMap<QString, QString> before = Snapshot(dir->path());

        const Result r = Run(Journal(db, shared + "/nomina.csv"));
        if (c.followed) {
            EXPECT_EQ(r.status, 0) << Show(r);
            EXPECT_NE(testenv::ReadFile(passwd), kOld); // written through the link
            EXPECT_TRUE(QFileInfo(link).isSymLink());
        } else {
            EXPECT_EQ(r.status, 1) << Show(r);
            EXPECT_TRUE(r.err.contains("No se puede crear el archivo \"" + link +
                                       "\". Es un enlace simbólico de otro usuario en una "
                                       "carpeta compartida"))
                << Show(r);
            EXPECT_EQ(Snapshot(dir->path()), before);
        }
    }
}

// A replaced file keeps its owner and mode: a root run does not take a file of another user.
TEST_F(SaveTargets, AReplacedFileKeepsItsOwnerAndMode) {
    const QString lines = Path("nomina.csv");
    const QString header = Path("ENCABEZADO_nomina.csv");
    const QString partners = Path("terceros.csv");
    for (const QString& f : {lines, header, partners}) {
        testenv::WriteFile(f, kOld);
        ASSERT_EQ(chmod(QFile::encodeName(f).constData(), 0640), 0);
        if (IsRoot())
            Chown(f, kOther);
    }
    const uid_t owner = IsRoot() ? kOther : geteuid();
    const Result journal = Run(Journal(db, lines));
    EXPECT_EQ(journal.status, 0) << Show(journal);
    const Result partnerRun = Run(Partners(db, partners));
    EXPECT_EQ(partnerRun.status, 0) << Show(partnerRun);
    for (const QString& f : {lines, header, partners}) {
        SCOPED_TRACE(f.toStdString());
        struct stat st {};
        ASSERT_EQ(stat(QFile::encodeName(f).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, owner);
        EXPECT_EQ(st.st_mode & 07777, mode_t(0640));
        EXPECT_NE(testenv::ReadFile(f), kOld);
    }
}

// A run of another user (12345, through setpriv) into a file it may not write, or a folder it may
// not write: refused with the Spanish cause, the files as they were.
TEST_F(SaveTargets, NoPermissionToWrite) {
    if (!IsRoot() || QStandardPaths::findExecutable("setpriv").isEmpty())
        GTEST_SKIP() << "running as another user needs root and setpriv";
    ASSERT_EQ(chmod(QFile::encodeName(dir->path()).constData(), 0755), 0);
    std::unique_ptr<QTemporaryDir> copy;
    QString why;
    const QString bin = ProgramsOfOther(copy, why);
    if (bin.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString mine = Path("suya");
    const QString closed = Path("ajena");
    QDir().mkpath(mine);
    QDir().mkpath(closed);
    Chown(mine, kOther);
    testenv::WriteFile(mine + "/nomina.csv", kOld);
    Chown(mine + "/nomina.csv", kOther);
    ASSERT_EQ(chmod(QFile::encodeName(mine + "/nomina.csv").constData(), 0444), 0);
    struct Case {
        const char* name;
        QString target;
        const char* cause;
    };
    const Case cases[] = {
        {"a read-only file of the user's", mine + "/nomina.csv",
         "El archivo existente no tiene permiso de escritura."},
        {"a folder of another user", closed + "/nomina.csv", "Permiso denegado."},
    };
    Environment();
    const QMap<QString, QString> before = Snapshot(dir->path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess p;
        QProcessEnvironment env = Environment();
        env.insert("XDG_RUNTIME_DIR", mine);
        p.setProcessEnvironment(env);
        p.start("setpriv", QStringList{"--reuid=12345", "--regid=12345", "--clear-groups",
                                       QDir(bin).filePath("nmirbto-export")} +
                               Journal(db, c.target));
        const Result r = testenv::Finish(p);
        EXPECT_EQ(r.status, 1) << Show(r);
        EXPECT_TRUE(r.err.contains("No se puede crear el archivo \"" + c.target + "\". " +
                                   QString::fromUtf8(c.cause)))
            << Show(r);
        EXPECT_FALSE(r.err.contains("not writable")) << Show(r);
        EXPECT_EQ(Snapshot(dir->path()), before);
    }
}

// The ways around the guards, through the batch host as root and as another user: the history's
// own work files as a target, a planted link anywhere in the path, another user's file in a shared
// folder, and a history that leads into another SQLite file. A refused target exits 1 with the
// cause and changes nothing; a refused history is said and the run goes on without it.
TEST_F(SaveTargets, NoWayAroundTheGuards) {
    if (!IsRoot() || QStandardPaths::findExecutable("setpriv").isEmpty())
        GTEST_SKIP() << "planting other users' files and running as one needs root and setpriv";
    ASSERT_EQ(chmod(QFile::encodeName(dir->path()).constData(), 0755), 0);
    ASSERT_EQ(chmod(QFile::encodeName(dataHome->path()).constData(), 0755), 0);
    ASSERT_EQ(chmod(QFile::encodeName(db).constData(), 0644), 0);
    std::unique_ptr<QTemporaryDir> copy;
    QString why;
    const QString bin = ProgramsOfOther(copy, why);
    if (bin.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString veltra = QFileInfo(History()).path();
    const auto userName = [](uid_t uid) {
        const passwd* pw = getpwuid(uid);
        return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
    };
    // A folder of root that everyone may write, sticky, as /tmp: what others plant there.
    const auto shared = [&](const QString& name) {
        QString f = Path(name);
        QDir().mkpath(f);
        chmod(QFile::encodeName(f).constData(), 01777);
        return f;
    };
    // A folder of root with a pair in it that nobody else may touch.
    const auto victim = [&](const QString& name) {
        QString f = Path(name);
        QDir().mkpath(f);
        testenv::WriteFile(f + "/y.csv", kOld);
        testenv::WriteFile(f + "/ENCABEZADO_y.csv", kOld);
        return f;
    };
    const auto plantLink = [](const QString& target, const QString& link, uid_t owner) {
        EXPECT_TRUE(QFile::link(target, link));
        EXPECT_EQ(lchown(QFile::encodeName(link).constData(), owner, owner), 0);
    };
    // The old file at `file` in a sticky folder, that everyone may write, of `owner`; gives why a
    // run refuses to replace it.
    const auto plantOwned = [&](const QString& file, uid_t owner) {
        testenv::WriteFile(file, kOld);
        chmod(QFile::encodeName(file).constData(), 0666);
        Chown(file, owner);
        return "Es un archivo del usuario " + userName(owner) +
               " en una carpeta compartida; no se reemplaza.";
    };
    struct Case {
        const char* name;
        uid_t runAs;
        // Plants what the case needs; gives the run's arguments and the text standard error holds.
        std::function<QStringList(QString& said)> plant;
        int status;
        QStringList untouched; // files whose bytes the run must leave (refused: the whole folder)
    };
    const QString refused = QStringLiteral("No se puede crear el archivo \"%1\". %2");
    const QString badHistory =
        QStringLiteral("el historial de corridas %1 no se pudo usar: %2").arg(History());
    const Case cases[] = {
        {"the history's rollback journal",
         0,
         [&](QString& said) {
             said = refused.arg(History() + "-journal",
                                "Es un archivo de trabajo del historial de corridas.");
             return Journal(db, History() + "-journal");
         },
         1,
         {}},
        {"the history's write-ahead log, a partner run",
         0,
         [&](QString& said) {
             said = refused.arg(History() + "-wal",
                                "Es un archivo de trabajo del historial de corridas.");
             return Partners(db, History() + "-wal");
         },
         1,
         {}},
        {"an intermediate folder that is another user's link in a sticky folder",
         0,
         [&](QString& said) {
             const QString pub = shared("pub1");
             plantLink(victim("raiz1"), pub + "/d", kOther);
             said = refused.arg(pub + "/d/y.csv", "Es un enlace simbólico de otro usuario en una "
                                                  "carpeta compartida; no se sigue.");
             return Journal(db, pub + "/d/y.csv");
         },
         1,
         {}},
        {"the link two folders up, as another user",
         kOther,
         [&](QString& said) {
             const QString pub = shared("pub2");
             const QString target = victim("raiz2");
             QDir().mkpath(target + "/sub");
             testenv::WriteFile(target + "/sub/y.csv", kOld);
             Chown(target + "/sub", kOther);
             Chown(target + "/sub/y.csv", kOther);
             plantLink(target, pub + "/d", kOwner);
             said = refused.arg(pub + "/d/sub/y.csv", "Es un enlace simbólico de otro usuario en "
                                                      "una carpeta compartida; no se sigue.");
             return Journal(db, pub + "/d/sub/y.csv");
         },
         1,
         {}},
        {"another user's file in a sticky folder, replaced by root",
         0,
         [&](QString& said) {
             const QString pub = shared("pub3");
             said = refused.arg(pub + "/nomina.csv", plantOwned(pub + "/nomina.csv", kOther));
             return Journal(db, pub + "/nomina.csv");
         },
         1,
         {}},
        {"root's header in a sticky folder, replaced by another user",
         kOther,
         [&](QString& said) {
             const QString pub = shared("pub4");
             said = refused.arg(pub + "/ENCABEZADO_nomina.csv",
                                plantOwned(pub + "/ENCABEZADO_nomina.csv", kOwner));
             return Journal(db, pub + "/nomina.csv");
         },
         1,
         {}},
        {"the history a link to the session's database",
         0,
         [&](QString& said) {
             QFile::remove(History());
             QFile::link(db, History());
             said = badHistory.arg("es la base de datos de la sesión");
             return Journal(db, Path("h1.csv"));
         },
         0,
         {db}},
        {"another user's history link in a shared history folder",
         0,
         [&](QString& said) {
             QFile::remove(History());
             chmod(QFile::encodeName(veltra).constData(), 01777);
             const QString other = Path("otra.sqlite");
             QFile::copy(db, other);
             plantLink(other, History(), kOther);
             said = badHistory.arg("es un enlace simbólico de otro usuario");
             return Journal(db, Path("h2.csv"));
         },
         0,
         {Path("otra.sqlite")}},
        {"a history link planted for another user",
         kOther,
         [&](QString& said) {
             QFile::remove(History());
             chmod(QFile::encodeName(veltra).constData(), 01777);
             const QString other = Path("otra3.sqlite");
             QFile::copy(db, other);
             Chown(other, kOther);
             plantLink(other, History(), kOwner);
             said = badHistory.arg("es un enlace simbólico de otro usuario");
             QDir().mkpath(Path("suya3"));
             Chown(Path("suya3"), kOther);
             return Journal(db, Path("suya3/h3.csv"));
         },
         0,
         {Path("otra3.sqlite")}},
    };
    const QString runtime = Path("run-otro");
    QDir().mkpath(runtime);
    Chown(runtime, kOther);
    chmod(QFile::encodeName(runtime).constData(), 0700);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir().mkpath(veltra);
        chmod(QFile::encodeName(veltra).constData(), 0755);
        QString said;
        const QStringList args = c.plant(said);
        QMap<QByteArray, QByteArray> kept;
        for (const QString& f : c.untouched)
            kept[QFile::encodeName(f)] = testenv::ReadFile(f);
        Environment();
        const QMap<QString, QString> before = Snapshot(dir->path());
        QProcess p;
        QProcessEnvironment env = Environment();
        if (c.runAs != 0) {
            env.insert("XDG_RUNTIME_DIR", runtime);
            p.setProcessEnvironment(env);
            p.start("setpriv", QStringList{"--reuid=" + QString::number(c.runAs),
                                           "--regid=" + QString::number(c.runAs), "--clear-groups",
                                           QDir(bin).filePath("nmirbto-export")} +
                                   args);
        } else {
            p.setProcessEnvironment(env);
            p.start(QDir(testenv::BinDir()).filePath("nmirbto-export"), args);
        }
        const Result r = testenv::Finish(p);
        EXPECT_EQ(r.status, c.status) << Show(r);
        EXPECT_TRUE(r.err.contains(said)) << said.toStdString() << "\n" << Show(r);
        if (c.status != 0) {
            EXPECT_EQ(Snapshot(dir->path()), before) << Differences(before, Snapshot(dir->path()));
        }
        for (auto it = kept.cbegin(); it != kept.cend(); ++it)
            EXPECT_EQ(testenv::ReadFile(QFile::decodeName(it.key())), it.value())
                << it.key().toStdString();
        QFile::remove(History());
    }
}

// Names whose bytes are not UTF-8 (the encoding file names are read in): refused as the command
// line's error, never decoded with a replacement character into the name of another file.
TEST_F(SaveTargets, NamesThatAreNotUtf8AreRefused) {
    // The file a lossy decoding of "\xfe.csv" would land on, and its header.
    const QString lossy = Path(QString(QChar(0xFFFD)) + ".csv");
    testenv::WriteFile(lossy, kOld);
    testenv::WriteFile(Path("ENCABEZADO_" + QString(QChar(0xFFFD)) + ".csv"), kOld);
    struct Case {
        const char* name;
        const char* script; // run by sh with $0 the batch host, $1 the database, $2 the folder
        const char* said;
    };
    const Case cases[] = {
        {"--out",
         R"sh(exec "$0" --db "$1" --company 1 --report nomina --prototype 5 )sh"
         R"sh(--from 2024-01-01 --to 2024-01-31 --out "$2/$(printf '\376').csv")sh",
         "el argumento '%1/\\xfe.csv' no es texto válido"},
        {"--db",
         R"sh(exec "$0" --db "$2/$(printf '\376').sqlite" --company 1 --report nomina )sh"
         R"sh(--prototype 5 --from 2024-01-01 --to 2024-01-31 --out "$2/a.csv")sh",
         "el argumento '%1/\\xfe.sqlite' no es texto válido"},
        {"the settings' folder",
         R"sh(XDG_CONFIG_HOME="$2/$(printf '\376')" exec "$0" --company 1 --report nomina )sh"
         R"sh(--prototype 5 --from 2024-01-01 --to 2024-01-31 --out "$2/a.csv")sh",
         "la variable XDG_CONFIG_HOME ('%1/\\xfe') no es texto válido"},
    };
    Environment();
    const QMap<QString, QString> before = Snapshot(dir->path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess p;
        p.setProcessEnvironment(Environment());
        p.start("sh", {"-c", c.script, QDir(testenv::BinDir()).filePath("nmirbto-export"), db,
                       dir->path()});
        const Result r = testenv::Finish(p);
        EXPECT_EQ(r.status, 2) << Show(r);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.said).arg(dir->path()))) << Show(r);
        EXPECT_EQ(Snapshot(dir->path()), before) << Differences(before, Snapshot(dir->path()));
    }
}

// The batch host killed (SIGKILL) at each step of its commit, before and after each flush, rename
// and removal: the next run into the folder puts the pair back together, old or new and whole,
// says so, and leaves nothing stale behind.
TEST_F(SaveTargets, AKillInTheCommitIsRecoveredByTheNextRun) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the fault injection is preloaded, which AddressSanitizer's runtime refuses";
#else
    const QString reference = Path("referencia");
    QDir().mkpath(reference);
    const Result first = Run(Journal(db, reference + "/x.csv"));
    ASSERT_EQ(first.status, 0) << Show(first);
    const QByteArray newLines = testenv::ReadFile(reference + "/x.csv");
    const QByteArray newHeader = testenv::ReadFile(reference + "/ENCABEZADO_x.csv");
    const QByteArray oldHeader = "encabezado anterior\r\n";
    int killed = 0, forward = 0, back = 0;
    for (const char* when : {"before", "after"}) {
        for (int n = 1;; ++n) {
            SCOPED_TRACE(QStringLiteral("killed %1 call %2").arg(when).arg(n).toStdString());
            ASSERT_LT(n, 100) << "the run never got past its calls";
            const QString folder = Path(QStringLiteral("k-%1-%2").arg(when).arg(n));
            QDir().mkpath(folder);
            testenv::WriteFile(folder + "/x.csv", kOld);
            testenv::WriteFile(folder + "/ENCABEZADO_x.csv", oldHeader);
            QProcess p;
            QProcessEnvironment env = Environment();
            env.insert("LD_PRELOAD", NMIRBTO_KILL_AT_LIBRARY);
            env.insert("NMIRBTO_KILL_AT", QString::number(n));
            env.insert("NMIRBTO_KILL_WHEN", when);
            p.setProcessEnvironment(env);
            p.start(QDir(testenv::BinDir()).filePath("nmirbto-export"),
                    Journal(db, folder + "/x.csv"));
            const Result r = testenv::Finish(p);
            if (r.status != -1) {
                // Past the last counted call: the run ends as ever.
                EXPECT_EQ(r.status, 0) << Show(r);
                EXPECT_EQ(testenv::ReadFile(folder + "/x.csv"), newLines);
                break;
            }
            ++killed;
            const bool recorded = QFileInfo::exists(folder + "/.nmirbto-registro");
            const Result next = Run(Journal(db, folder + "/otro.csv"));
            EXPECT_EQ(next.status, 0) << Show(next);
            const QByteArray lines = testenv::ReadFile(folder + "/x.csv");
            const QByteArray header = testenv::ReadFile(folder + "/ENCABEZADO_x.csv");
            const bool isNew = lines == newLines && header == newHeader;
            EXPECT_TRUE(isNew || (lines == kOld && header == oldHeader))
                << "lines " << lines.left(40).toStdString() << "\nheader "
                << header.left(40).toStdString();
            if (recorded) {
                EXPECT_TRUE(next.err.contains(QStringLiteral("Un guardado interrumpido en %1 se %2")
                                                  .arg(folder, isNew ? QStringLiteral("terminó")
                                                                     : QStringLiteral("deshizo"))))
                    << Show(next);
                (isNew ? forward : back) += 1;
            }
            EXPECT_EQ(
                QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                           QDir::NoDotAndDotDot,
                                       QDir::Name),
                QStringList({"ENCABEZADO_otro.csv", "ENCABEZADO_x.csv", "otro.csv", "x.csv"}));
        }
    }
    // The kills reached the commit's record, between its renames.
    EXPECT_GE(killed, 10);
    EXPECT_GE(forward, 2);
#endif
}

// A small file system mounted for the test: full, or read-only. The save says so in Spanish and
// leaves the old pair.
TEST_F(SaveTargets, FullAndReadOnlyDisks) {
    if (!IsRoot())
        GTEST_SKIP() << "mounting needs root";
    struct Case {
        const char* name;
        const char* options;
        bool remountReadOnly;
        const char* cause;
    };
    const Case cases[] = {
        {"full disk", "size=8k", false, "No queda espacio en el disco."},
        {"read-only disk", "size=64k", true, "El disco o la carpeta son de solo lectura."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString mnt = Path(QString::fromLatin1(c.name).replace(u' ', u'-'));
        QDir().mkpath(mnt);
        if (mount("tmpfs", QFile::encodeName(mnt).constData(), "tmpfs", 0, c.options) != 0)
            GTEST_SKIP() << "tmpfs cannot be mounted here";
        struct Unmount {
            QString path;
            ~Unmount() { umount2(QFile::encodeName(path).constData(), MNT_DETACH); }
        } unmount{mnt};
        testenv::WriteFile(mnt + "/nomina.csv", kOld);
        testenv::WriteFile(mnt + "/ENCABEZADO_nomina.csv", kOld);
        if (c.remountReadOnly) {
            ASSERT_EQ(mount("tmpfs", QFile::encodeName(mnt).constData(), "tmpfs",
                            MS_REMOUNT | MS_RDONLY, c.options),
                      0);
        } else {
            // Fill what is left, so that no temporary file of the lines fits.
            QFile filler(mnt + "/relleno");
            ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
            while (filler.write(QByteArray(512, 'x')) == 512 && filler.flush()) {
            }
            filler.close();
        }
        const QMap<QString, QString> before = Snapshot(mnt);
        const Result r = Run(Journal(db, mnt + "/nomina.csv"));
        EXPECT_EQ(r.status, 1) << Show(r);
        EXPECT_TRUE(r.err.contains("No se puede crear el archivo \"" + mnt + "/nomina.csv\". " +
                                   QString::fromUtf8(c.cause)))
            << Show(r);
        EXPECT_FALSE(r.err.contains("Unknown error")) << Show(r);
        EXPECT_EQ(Snapshot(mnt), before);
    }
}

// Whether the process holds a temporary lines file of the folder open: an unnamed one
// (O_TMPFILE, "<folder>/#<inode> (deleted)") or the named fallback. False once it has exited.
bool LinesFileOpen(pid_t pid, const QString& folder) {
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(fds).entryList(QDir::Files | QDir::System)) {
        const QString target = QFile::symLinkTarget(fds + u'/' + fd);
        if (target.startsWith(folder + QStringLiteral("/#")) ||
            target.startsWith(folder + QStringLiteral("/.nmirbto-lineas-")))
            return true;
    }
    return false;
}

// The demo database of a year: a run long enough to be caught in the middle.
struct LongRun : SaveTargets {
    QString big = Path("demo.sqlite");
    void SetUp() override {
        ASSERT_TRUE(testenv::DemoDatabase(big, {"--employees", "1200", "--quiet"}));
    }
    QStringList Year(const QString& out, const char* from = "2024-01-01",
                     const char* to = "2024-12-31") const {
        return {"--db",   big,  "--company", "1", "--report", "nomina", "--prototype", "1",
                "--from", from, "--to",      to,  "--out",    out,      "--quiet"};
    }
};

// SIGTERM or SIGINT while the run goes on: the old pair stays byte for byte, no temporary file.
// The signal comes at several points of the run, the late ones while the lines are built; a run
// that ends before its signal must have replaced the pair whole.
TEST_F(LongRun, ATerminationSignalMidRunLeavesTheOldPair) {
    ASSERT_EQ(Run(Year(Path("nuevo.csv"))).status, 0);
    const QByteArray newLines = testenv::ReadFile(Path("nuevo.csv"));
    const QByteArray newHeader = testenv::ReadFile(Path("ENCABEZADO_nuevo.csv"));
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(Run(Year(Path("medida.csv"))).status, 0);
    const qint64 whole = clock.elapsed();
    for (int signal : {SIGTERM, SIGINT}) {
        int killed = 0;
        // 0: as soon as the run holds its lines' temporary file open, so that one signal surely
        // lands inside the run whatever the machine's load did to the measured time.
        for (int percent : {0, 60, 80, 90, 95}) {
            SCOPED_TRACE(testing::Message() << "signal " << signal << " at " << percent << "%");
            testenv::WriteFile(Path("ano.csv"), kOld);
            testenv::WriteFile(Path("ENCABEZADO_ano.csv"), kOld);
            Environment();
            const QMap<QString, QString> before = Snapshot(dir->path());
            auto p = Start(Year(Path("ano.csv")));
            if (percent == 0) {
                QElapsedTimer waiting;
                waiting.start();
                while (!LinesFileOpen(pid_t(p->processId()), dir->path()) &&
                       waiting.elapsed() < 4 * whole + 10000)
                    QThread::msleep(1);
            } else {
                QThread::msleep(whole * percent / 100);
            }
            kill(pid_t(p->processId()), signal);
            const Result r = testenv::Finish(*p);
            if (r.status == -1) {
                ++killed;
                // A signal that lands inside the commit waits for it, so the pair is then the
                // new one, whole; anywhere else the old pair stays.
                const QMap<QString, QString> after = Snapshot(dir->path());
                const bool committedWhole =
                    testenv::ReadFile(Path("ano.csv")) == newLines &&
                    testenv::ReadFile(Path("ENCABEZADO_ano.csv")) == newHeader;
                EXPECT_TRUE(after == before || committedWhole) << Differences(before, after);
            } else {
                EXPECT_EQ(r.status, 0) << Show(r);
                EXPECT_EQ(testenv::ReadFile(Path("ano.csv")), newLines);
                EXPECT_EQ(testenv::ReadFile(Path("ENCABEZADO_ano.csv")), newHeader);
            }
            const QStringList stray =
                QDir(dir->path()).entryList({".nmirbto-*"}, QDir::Hidden | QDir::Files);
            EXPECT_TRUE(stray.isEmpty()) << stray.join(' ').toStdString();
        }
        EXPECT_GT(killed, 0) << "every run ended before its signal";
    }
}

// Two runs into the same name at once: each commit is whole, so the pair left is one run's.
TEST_F(LongRun, TwoRunsIntoOneNameLeaveOneRunsPair) {
    // Each run alone, for reference: a year, and its second half.
    ASSERT_EQ(Run(Year(Path("a.csv"))).status, 0);
    ASSERT_EQ(Run(Year(Path("b.csv"), "2024-07-01", "2024-12-31")).status, 0);
    const QByteArray a = testenv::ReadFile(Path("a.csv"));
    const QByteArray aHeader = testenv::ReadFile(Path("ENCABEZADO_a.csv"));
    const QByteArray b = testenv::ReadFile(Path("b.csv"));
    const QByteArray bHeader = testenv::ReadFile(Path("ENCABEZADO_b.csv"));
    ASSERT_NE(aHeader, bHeader);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto first = Start(Year(Path("mismo.csv")));
        auto second = Start(Year(Path("mismo.csv"), "2024-07-01", "2024-12-31"));
        EXPECT_EQ(testenv::Finish(*first).status, 0);
        EXPECT_EQ(testenv::Finish(*second).status, 0);
        const QByteArray lines = testenv::ReadFile(Path("mismo.csv"));
        const QByteArray header = testenv::ReadFile(Path("ENCABEZADO_mismo.csv"));
        EXPECT_TRUE((lines == a && header == aHeader) || (lines == b && header == bHeader))
            << "a mixed pair";
        const QStringList stray =
            QDir(dir->path()).entryList({".nmirbto-*"}, QDir::Hidden | QDir::Files);
        EXPECT_TRUE(stray.isEmpty()) << stray.join(' ').toStdString();
    }
}

// The main window on the worked examples, in this process.
class SaveTargetsInProcess : public testenv::WorkedExampleWindow {};

// Another run saves the same name while a run builds its lines (a batch job into the folder the
// person writes to): the run's own commit at its end replaces that pair whole, header and lines.
TEST_F(SaveTargetsInProcess, AnotherRunCommitsWhileARunBuildsItsLines) {
    LoadWorkedExample();
    // The other job's database: the same movements, a day earlier, so its header differs.
    auto otherDir = testenv::NewTempDir();
    QString other = testenv::WorkedExampleSql();
    other.replace("2024-01-31 00:00:00", "2024-01-30 00:00:00");
    const QString otherDb = testdb::SqliteFromSchema(otherDir->path(), other);
    const QString target = Out("enero.csv");
    host.ChooseReport(0);
    host.Type("EdtFecInic", "01/01/2024");
    host.Type("EdtFecFina", "31/01/2024");
    host.Type("EdtCodProt", "5");
    host.OpenPreview();
    int otherStatus = -2;
    QByteArray otherHeader;
    testenv::AtItem between(2, [&](QWidget&) {
        QProcess job;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", QDir(otherDir->path()).filePath("config"));
        env.insert("XDG_DATA_HOME", QDir(otherDir->path()).filePath("data"));
        env.insert("XDG_STATE_HOME", QDir(otherDir->path()).filePath("data"));
        job.setProcessEnvironment(env);
        job.start(QDir(testenv::BinDir()).filePath("nmirbto-export"),
                  SaveTargets::Journal(otherDb, target));
        job.waitForFinished(300000);
        otherStatus = job.exitCode();
        otherHeader = testenv::ReadFile(QDir(dir->path()).filePath("ENCABEZADO_enero.csv"));
    });
    host.Accept(target);
    ASSERT_TRUE(between.Done());
    EXPECT_EQ(otherStatus, 0);
    EXPECT_TRUE(otherHeader.contains("20240130")) << otherHeader.toStdString();
    EXPECT_TRUE(host.Dialogs().ErrorTexts().isEmpty())
        << host.Dialogs().ErrorTexts().join('\n').toStdString();
    EXPECT_TRUE(testenv::SameBytes(QDir(dir->path()).filePath("ENCABEZADO_enero.csv"),
                                   "worked_header.csv"));
    EXPECT_TRUE(testenv::SameBytes(target, "worked_lines.csv"));
    host.Unload();
}

// The desktop refuses the same names right after its save dialog, before any window: one error box
// with the cause, the database byte for byte, and the window ready for the next run.
TEST_F(SaveTargetsInProcess, TheDesktopRefusesTheSessionsFiles) {
    LoadWorkedExample();
    const QString link = Out("base.csv");
    ASSERT_TRUE(QFile::link(database, link));
    const QMap<QString, QString> before = Snapshot(dir->path());
    struct Case {
        const char* name;
        bool partners;
        QString target;
        const char* cause;
    };
    const Case cases[] = {
        {"journal over the database", false, database, "Es la base de datos de la sesión."},
        {"partners over the database", true, database, "Es la base de datos de la sesión."},
        {"journal over a link to the database", false, link, "Es la base de datos de la sesión."},
        {"partners over the write-ahead log", true, database + "-wal",
         "Es un archivo de trabajo de la base de datos de la sesión."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int errors = int(host.Dialogs().ErrorTexts().size());
        if (c.partners) {
            host.ChooseReport(5);
            host.Type("EdtFecInic", "01/02/2024");
            host.Type("EdtFecFina", "29/02/2024");
        } else {
            host.ChooseReport(0);
            host.Type("EdtFecInic", "01/01/2024");
            host.Type("EdtFecFina", "31/01/2024");
            host.Type("EdtCodProt", "5");
            host.OpenPreview();
        }
        host.Accept(c.target);
        ASSERT_EQ(host.Dialogs().ErrorTexts().size(), errors + 1);
        EXPECT_EQ(host.Dialogs().ErrorTexts().last(), "No se puede crear el archivo \"" + c.target +
                                                          "\". " + QString::fromUtf8(c.cause));
        EXPECT_EQ(testenv::ModuleHost::FindTopLevel<QWidget>("FrmInfoP50"), nullptr);
        EXPECT_EQ(Snapshot(dir->path()), before);
        EXPECT_TRUE(host.Find<QWidget>(QStringLiteral("BitBtnAcepta"))->isEnabled());
    }
    host.Unload();
}

} // namespace
