// One loaded module through a hundred runs in a row, as a payroll accountant's day goes: journal
// and partner runs in turn, with stops, server errors, failed saves, refusals and cancelled
// dialogs among them. Every run ends as it should, and at the end the process holds no more
// memory or open files than it did once the module had warmed up. And the module may be loaded
// and freed again and again in one process.
#include "support/Backends.h"
#include "support/FileCompare.h"
#include "support/ItemHook.h"
#include "support/ModuleHost.h"
#include "support/ModuleTest.h"
#include "support/TestDatabase.h"
#include "support/TestEnv.h"

#include "veltra/SessionGlobals.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmapCache>
#include <QThreadPool>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <optional>
#include <unistd.h>

namespace {

using testdb::Backend;
using testdb::BackendName;
using testdb::Backends;

// What the process holds: resident memory and the heap in use, in KiB, open file descriptors and
// top-level windows. Qt's pixmap cache keeps up to 10 MB of the pictures of icons long gone (the
// progress window's buttons, new with each run) and is emptied first, and the allocator gives
// back what it can, so that the figures show what the module holds.
struct Holdings {
    long residentKiB = 0;
    long heapKiB = 0;
    int descriptors = 0;
    int windows = 0;
};

Holdings Measure() {
    QPixmapCache::clear();
    // Qt's raster painting fills large areas on threads of its pool, each with an event
    // descriptor until it expires: they are let go first, so the count is the module's.
    QThreadPool::globalInstance()->waitForDone();
    malloc_trim(0);
    Holdings h;
    const QList<QByteArray> fields = testenv::ReadFile("/proc/self/statm").split(' ');
    h.residentKiB = fields.value(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024);
    h.heapKiB = long(mallinfo2().uordblks / 1024);
    h.descriptors = int(QDir(QStringLiteral("/proc/self/fd"))
                            .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                            .size());
    h.windows = int(QApplication::topLevelWidgets().size());
    return h;
}

// The worked examples (two journal lines in January, one employee hired) and the coverage
// fixture's employees of February (three hired), for company 1 of one database.
QString Fixture() {
    QString coverage;
    for (const QString& line :
         testenv::ReadText(testenv::ReferencePath("coverage.sql")).split(u'\n'))
        if (!line.startsWith(QLatin1String("--")))
            coverage += line + u'\n';
    // Only the coverage fixture's employees, contracts and third parties, moved to February 2028.
    QString employees;
    for (const QString& statement : coverage.split(u';')) {
        const QString s = statement.trimmed();
        if (s.startsWith(QLatin1String("INSERT INTO BI_EMPLE")) ||
            s.startsWith(QLatin1String("INSERT INTO NM_CONTR")) ||
            s.startsWith(QLatin1String("INSERT INTO GN_TERCE")))
            employees += QString(s).replace(QLatin1String("2024-02"), QLatin1String("2028-02")) +
                         QStringLiteral(";\n");
    }
    return testenv::WorkedExampleSql() + employees;
}

class LoadTest : public testenv::ModuleTest {};

TEST_P(LoadTest, HundredRunsInOneLoadedModule) {
    LoadModule(Fixture());
    ASSERT_FALSE(HasFatalFailure()); // the load's own check failed
    auto& dialogs = host.Dialogs();
    auto* accept = host.Find<QAbstractButton>(QStringLiteral("BitBtnAcepta"));

    // The server lost between two items: the backend ended, or the table of the run's lookups
    // gone (the account keys). The SQLite partner run holds its read of the file, so no one can
    // change the file under it: there the file goes away and the connection with it.
    const QString moved = database + QStringLiteral(".fuera");
    auto cutServer = [&](bool partners) {
        return [this, partners, moved](QWidget&) {
            if (IsPg()) {
                pg->Query(QStringLiteral("SELECT pg_terminate_backend(pid, 5000) FROM "
                                         "pg_stat_activity WHERE application_name = "
                                         "'veltra-appserver' AND datname = '%1'")
                              .arg(pg->dbName));
            } else if (partners) {
                ASSERT_TRUE(QFile::rename(database, moved));
                host.DropConnection();
            } else {
                testdb::SqliteExec(database,
                                   QStringLiteral("ALTER TABLE NM_NCMCO RENAME TO FUERA"));
            }
        };
    };
    auto mendServer = [&](bool partners) {
        if (IsPg())
            return;
        if (partners)
            ASSERT_TRUE(QFile::rename(moved, database));
        else
            testdb::SqliteExec(database, QStringLiteral("ALTER TABLE FUERA RENAME TO NM_NCMCO"));
    };

    enum class Kind { Done, Stopped, ServerError, SaveFailed, Refused, Cancelled };
    const int kRuns =
        qEnvironmentVariableIntValue("RUNS") ? qEnvironmentVariableIntValue("RUNS") : 100;
    const int warm = 20;
    Holdings atWarm, atEnd;
    int counts[6] = {};
    for (int run = 1; run <= kRuns; ++run) {
        SCOPED_TRACE(run);
        const bool partners = run % 2 == 0;
        // Every tenth run of each kind is a fault of its own; the others succeed.
        const int slot = (run / 2) % 10;
        Kind kind = Kind::Done;
        if (slot == 3)
            kind = Kind::Stopped;
        else if (slot == 5)
            kind = Kind::ServerError;
        else if (slot == 7)
            kind = Kind::SaveFailed;
        else if (slot == 8)
            kind = partners ? Kind::Cancelled : Kind::Refused;
        ++counts[int(kind)];

        const int errors = int(dialogs.ErrorTexts().size());
        const int messages = int(dialogs.MessageBoxes().size());
        const QString file = Out(QStringLiteral("run%1.csv").arg(run));
        std::optional<testenv::AtItem> hook;
        if (kind == Kind::Stopped)
            hook.emplace(2, testenv::ClickStop);
        if (kind == Kind::ServerError)
            hook.emplace(2, cutServer(partners));

        if (partners) {
            host.ChooseReport(5);
            host.Type("EdtFecInic", "01/02/2028");
            host.Type("EdtFecFina", "29/02/2028");
        } else {
            host.ChooseReport(0);
            host.Type("EdtFecInic", "01/01/2024");
            host.Type("EdtFecFina", "31/01/2024");
            host.Type("EdtCodProt", "5");
            if (kind != Kind::Refused)
                host.OpenPreview();
        }
        if (kind == Kind::Refused || kind == Kind::Cancelled) {
            if (kind == Kind::Cancelled)
                dialogs.QueueSaveCancel();
            accept->click();
        } else {
            // A parent that is a regular file: the first file written fails.
            host.Accept(kind == Kind::SaveFailed ? Out("plano/" + QFileInfo(file).fileName())
                                                 : file);
        }
        if (kind == Kind::ServerError)
            mendServer(partners);
        if (run == 1)
            testenv::WriteFile(Out("plano"), "x");

        const int newErrors = int(dialogs.ErrorTexts().size()) - errors;
        const int newMessages = int(dialogs.MessageBoxes().size()) - messages;
        switch (kind) {
        case Kind::Done:
            EXPECT_EQ(newErrors, 0) << dialogs.ErrorTexts().join('\n').toStdString();
            EXPECT_EQ(newMessages, 1);
            if (partners) {
                EXPECT_EQ(testenv::ReadText(file).count(QStringLiteral("\r\n")), 4);
            } else {
                EXPECT_TRUE(testenv::SameBytes(file, "worked_lines.csv"));
            }
            break;
        case Kind::Stopped:
            EXPECT_TRUE(hook->Done());
            EXPECT_EQ(newErrors, 0);
            EXPECT_EQ(newMessages, 1);
            EXPECT_FALSE(QFile::exists(file));
            break;
        case Kind::ServerError:
            EXPECT_TRUE(hook->Done());
            EXPECT_EQ(newErrors, 1);
            EXPECT_EQ(newMessages, 0);
            EXPECT_FALSE(QFile::exists(file));
            break;
        case Kind::SaveFailed:
        case Kind::Refused:
            EXPECT_EQ(newErrors, 1);
            EXPECT_EQ(newMessages, 0);
            break;
        case Kind::Cancelled:
            EXPECT_EQ(newErrors + newMessages, 0);
            break;
        }
        EXPECT_TRUE(accept->isEnabled());
        // The progress windows that a failed save leaves for the person are closed, as a person
        // would close them.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("FrmInfoP50") && w->isVisible())
                w->findChild<QAbstractButton*>(QStringLiteral("BSalir"))->click();
        QFile::remove(file);
        QFile::remove(Out("ENCABEZADO_" + QFileInfo(file).fileName()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (run == warm)
            atWarm = Measure();
    }
    atEnd = Measure();
    EXPECT_TRUE(dialogs.QueuesEmpty());
    EXPECT_TRUE(dialogs.Failures().isEmpty()) << dialogs.Failures().join('\n').toStdString();

    const char* names[] = {"done",         "stopped", "server errors",
                           "failed saves", "refused", "cancelled"};
    std::string tally;
    for (int k = 0; k < 6; ++k)
        tally += std::string(names[k]) + " " + std::to_string(counts[k]) + (k < 5 ? ", " : "");
    std::printf("%d runs (%s); after run %d and after run %d: resident %ld and %ld KiB, heap in "
                "use %ld and %ld KiB, open files %d and %d, windows %d and %d\n",
                kRuns, tally.c_str(), warm, kRuns, atWarm.residentKiB, atEnd.residentKiB,
                atWarm.heapKiB, atEnd.heapKiB, atWarm.descriptors, atEnd.descriptors,
                atWarm.windows, atEnd.windows);
    RecordProperty("resident_kib_growth", int(atEnd.residentKiB - atWarm.residentKiB));
    RecordProperty("heap_kib_growth", int(atEnd.heapKiB - atWarm.heapKiB));
    EXPECT_EQ(atEnd.descriptors, atWarm.descriptors);
    EXPECT_EQ(atEnd.windows, atWarm.windows);
    // Eighty runs after warming up: a progress window (some 400 KiB) or a result set kept per
    // run would show many times over; Qt's offscreen windows keep a few hundred bytes each.
    // Under AddressSanitizer freed memory waits in quarantine and the heap is its own, so there
    // LeakSanitizer answers for the memory instead.
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(atEnd.heapKiB - atWarm.heapKiB, 1024) << "KiB of heap grown";
    EXPECT_LT(atEnd.residentKiB - atWarm.residentKiB, 4096) << "KiB of resident memory grown";
#endif
}

INSTANTIATE_TEST_SUITE_P(Backends, LoadTest, testing::ValuesIn(Backends()), BackendName);

// A host that frees the library and loads it again: the library stays mapped, since its texts
// live on in process-wide state, and each new load runs as the first did.
TEST(Reload, FreedAndLoadedAgainInOneProcess) {
    const auto dir = testenv::NewTempDir();
    const QString database = testdb::SqliteFromSchema(dir->path(), testenv::WorkedExampleSql());
    const QByteArray path = QFile::encodeName(QDir(testenv::BinDir()).filePath("CNmIRbto.odvl"));
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        {
            testenv::ModuleHost host;
            ASSERT_NE(host.Load(testenv::SqliteSession(database)), nullptr);
            host.ShowMainForm();
            host.ChooseReport(0);
            host.Type("EdtFecInic", "01/01/2024");
            host.Type("EdtFecFina", "31/01/2024");
            host.Type("EdtCodProt", "5");
            host.OpenPreview();
            const QString file = QDir(dir->path()).filePath(QStringLiteral("r%1.csv").arg(round));
            host.Accept(file);
            EXPECT_TRUE(host.Dialogs().ErrorTexts().isEmpty());
            EXPECT_TRUE(testenv::SameBytes(file, "worked_lines.csv"));
        } // unloaded, and the library freed
        void* still = dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(still, nullptr) << "the library was unmapped";
        if (still)
            dlclose(still);
        EXPECT_EQ(gStNombProg, "VNmIRbto"); // a text of the library, still readable
        // Memory taken between the loads moves whatever the allocator hands out next.
        std::vector<QByteArray> ballast(64, QByteArray(1 << 16, 'x'));
    }
}

} // namespace
