// The memory of a journal run is bounded by what it holds at a time, not by the movements it
// reads nor by the accounts and third parties they name: nmirbto-export over a month forty times
// larger than another peaks at nearly the same resident memory, also when every line of it has an
// account and a third party of its own. The peak of each run is the kernel's own count for a child
// process (getrusage(RUSAGE_CHILDREN) in a process that runs nothing else), so the bound holds
// under the AddressSanitizer build too, where address-space limits cannot be used; the difference
// between the two runs leaves out what the start-up of Qt and the module costs on any build.
#include "support/DemoDatabase.h"
#include "support/TestDatabase.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

QString Program(const char* name) {
    return QDir(testenv::BinDir()).filePath(QString::fromLatin1(name));
}

// A month (2024-12) of the demo payroll: employees x 25 movements of company 1.
QString Month(const QString& folder, int employees) {
    QString file = QDir(folder).filePath(QStringLiteral("mes-%1.sqlite").arg(employees));
    EXPECT_TRUE(testenv::DemoDatabase(
        file, {"--employees", QString::number(employees), "--months", "1", "--quiet"}));
    return file;
}

// Runs the program in a child of a child and returns the peak resident memory of that one
// process in KiB (-1 when it failed): the middle process waits for it and reads
// RUSAGE_CHILDREN, which then holds that run alone.
long PeakResidentKiB(const QString& program, const QStringList& args) {
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(program));
    for (const QString& a : args)
        storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    argv.reserve(storage.size() + 1);
    for (QByteArray& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0)
        return -1;
    const pid_t middle = fork();
    if (middle == 0) {
        // Only async-signal-safe calls from here on: the test process has threads.
        close(out[0]);
        const pid_t run = fork();
        if (run == 0) {
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        long peak = -1;
        if (run > 0 && waitpid(run, &status, 0) == run && WIFEXITED(status) &&
            WEXITSTATUS(status) == 0) {
            rusage usage{};
            if (getrusage(RUSAGE_CHILDREN, &usage) == 0)
                peak = usage.ru_maxrss;
        }
        (void)!write(out[1], &peak, sizeof peak);
        _exit(0);
    }
    close(out[1]);
    long peak = -1;
    if (middle < 0 || read(out[0], &peak, sizeof peak) != sizeof peak)
        peak = -1;
    close(out[0]);
    if (middle > 0)
        waitpid(middle, nullptr, 0);
    return peak;
}

struct MemoryBound : testing::Test {
    std::unique_ptr<QTemporaryDir> dir = testenv::NewTempDir();
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("LC_ALL", "C.UTF-8");
        QDir().mkpath(QDir(dir->path()).filePath(QStringLiteral("run")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(QDir(dir->path()).filePath("run")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(QDir(dir->path()).filePath("config")));
        // The runs' history goes with them.
        qputenv("XDG_DATA_HOME", QFile::encodeName(QDir(dir->path()).filePath("data")));
        qputenv("XDG_STATE_HOME", QFile::encodeName(QDir(dir->path()).filePath("data")));
        // Under AddressSanitizer freed memory stays resident in its quarantine (256 MiB by
        // default), which would count what a run let go.
        QByteArray asan = qgetenv("ASAN_OPTIONS");
        qputenv("ASAN_OPTIONS", asan + (asan.isEmpty() ? "" : ":") + "quarantine_size_mb=1");
    }
    long PeakOfRun(const QString& db) {
        const QString out = QDir(dir->path()).filePath(QStringLiteral("lineas.csv"));
        return PeakResidentKiB(Program("nmirbto-export"),
                               {"--db", db, "--company", "1", "--report", "nomina", "--from",
                                "2024-12-01", "--to", "2024-12-31", "--prototype", "1", "--out",
                                out, "--quiet"});
    }
};

} // namespace

TEST_F(MemoryBound, AJournalRunHoldsPacketsNotItsMovements) {
    // 10,000 and 400,000 movements of company 1 (2,421 and 96,021 lines).
    const QString small = Month(dir->path(), 400);
    const QString large = Month(dir->path(), 16000);
    const long smallKiB = PeakOfRun(small);
    const long largeKiB = PeakOfRun(large);
    ASSERT_GT(smallKiB, 0);
    ASSERT_GT(largeKiB, 0);
    // Holding every movement of the preview costs some 40 MiB here, every summarized row some
    // 6 MiB, every line of the file in memory some 20 MiB more, and a grid row for every
    // movement 3 MiB; a run that streams holds a few packets.
    EXPECT_LT(largeKiB - smallKiB, 12 * 1024)
        << "peak resident memory: " << smallKiB << " KiB over 10,000 movements, " << largeKiB
        << " KiB over 400,000";
}

TEST_F(MemoryBound, NorItsAccountsAndThirdParties) {
    const QString small = Month(dir->path(), 400);
    // 400,000 movements, each with an account and a related third party of its own: some
    // 190,000 lines of as many accounts, half of them of key 99, whose third party the lines
    // name as their ShortName.
    const QString distinct = Month(dir->path(), 16000);
    testdb::SqliteExec(distinct,
                       QStringLiteral("UPDATE NM_NCMOV SET COD_CUEN = CAST(51000000 + rowid AS "
                                      "TEXT), COD_TREL = CAST(800000000 + rowid AS TEXT) WHERE "
                                      "COD_EMPR = 1; "
                                      "INSERT INTO NM_NCMCO (COD_EMPR, COD_CONT, COD_CUEN, "
                                      "COD_CLAV) SELECT COD_EMPR, COD_CONT, COD_CUEN, CASE WHEN "
                                      "rowid % 2 = 0 THEN '99' ELSE '10' END FROM NM_NCMOV WHERE "
                                      "COD_EMPR = 1"));
    const long smallKiB = PeakOfRun(small);
    const long distinctKiB = PeakOfRun(distinct);
    ASSERT_GT(smallKiB, 0);
    ASSERT_GT(distinctKiB, 0);
    // Every account's key kept for the run costs some 20 MiB here, every third party of the key
    // 99 lines remembered by name for the check after the run some 8 MiB.
    EXPECT_LT(distinctKiB - smallKiB, 12 * 1024)
        << "peak resident memory: " << smallKiB << " KiB over 10,000 movements, " << distinctKiB
        << " KiB over 400,000 of as many accounts and third parties";
}
