// The run history's move from the data folder of earlier versions to the state folder: once, with
// its journal, never over a history already there, never losing the one it moves.
#include "RunHistory.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using hosts::RunHistory;
using hosts::RunRecord;

RunRecord Record(int company) {
    RunRecord r;
    r.time = QDateTime(QDate(2025, 1, 2), QTime(6, 5));
    r.host = QStringLiteral("nmirbto-export");
    r.company = company;
    r.report = QStringLiteral("Nómina");
    r.from = QDate(2024, 12, 1);
    r.to = QDate(2024, 12, 31);
    r.lines = 4;
    r.debit = r.credit = QStringLiteral("10.00");
    return r;
}

// The companies of the recorded runs, in order: whose history a file is.
QList<int> Companies(const QString& path) {
    QString error;
    QList<int> companies;
    for (const RunRecord& r : RunHistory(path).All(error))
        companies << r.company;
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return companies;
}

TEST(HistoryMove, TheFormerHistoryMovesOnceWithItsJournal) {
    auto dir = testenv::NewTempDir();
    const QString from = dir->filePath(QStringLiteral("share/veltra/historial.sqlite"));
    const QString to = dir->filePath(QStringLiteral("state/veltra/historial.sqlite"));
    ASSERT_TRUE(RunHistory(from).Add(Record(7)).isEmpty());
    // A journal beside it, as an interrupted write leaves one: it must follow its file.
    testenv::WriteFile(from + QStringLiteral("-journal"), "diario");
    const QByteArray bytes = testenv::ReadFile(from);

    const QString told = RunHistory::MoveFormer(from, to);
    EXPECT_TRUE(told.contains(QStringLiteral("pasó de"))) << told.toStdString();
    EXPECT_TRUE(told.contains(from) && told.contains(to)) << told.toStdString();
    EXPECT_FALSE(QFile::exists(from));
    EXPECT_FALSE(QFile::exists(from + QStringLiteral("-journal")));
    EXPECT_EQ(testenv::ReadFile(to), bytes);
    EXPECT_EQ(testenv::ReadFile(to + QStringLiteral("-journal")), "diario");

    // Once: nothing left to move, nothing said; nor when both names are one.
    EXPECT_EQ(RunHistory::MoveFormer(from, to), QString());
    EXPECT_EQ(RunHistory::MoveFormer(to, to), QString());
    EXPECT_TRUE(QFile::exists(to));
    QFile::remove(to + QStringLiteral("-journal"));
    EXPECT_EQ(Companies(to), QList<int>{7});
}

TEST(HistoryMove, NothingIsOverwrittenOrLost) {
    struct Case {
        const char* name;
        bool former, current;
        bool blockFolder; // a file where the state folder must go
        bool hardLink;    // the current name already a second name of the former file
        bool oneFolder;   // the state folder a link to the data folder (or the same folder)
        std::optional<QList<int>> fromAfter, toAfter;
        const char* said;
    };
    const Case cases[] = {
        {"no former history", false, false, false, false, false, std::nullopt, std::nullopt, ""},
        {"no former history, a current one", false, true, false, false, false, std::nullopt,
         QList<int>{2}, ""},
        {"both: the current is used, the former kept", true, true, false, false, false,
         QList<int>{1}, QList<int>{2}, "hay dos historiales"},
        {"the state folder cannot be made", true, false, true, false, false, QList<int>{1},
         std::nullopt, "no se pasó"},
        {"a move stopped between its steps", true, false, false, true, false, std::nullopt,
         QList<int>{1}, "pasó de"},
        {"one folder under both names", true, false, false, false, true, QList<int>{1},
         QList<int>{1}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dir = testenv::NewTempDir();
        const QString from = dir->filePath(QStringLiteral("share/veltra/historial.sqlite"));
        const QString to = dir->filePath(QStringLiteral("state/veltra/historial.sqlite"));
        if (c.former) {
            ASSERT_TRUE(RunHistory(from).Add(Record(1)).isEmpty());
        }
        if (c.current) {
            ASSERT_TRUE(RunHistory(to).Add(Record(2)).isEmpty());
        }
        if (c.blockFolder)
            testenv::WriteFile(dir->filePath(QStringLiteral("state")), "no es una carpeta");
        if (c.hardLink) {
            QDir().mkpath(QFileInfo(to).path());
            ASSERT_EQ(link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()),
                      0);
        }
        if (c.oneFolder) {
            ASSERT_TRUE(QDir().mkpath(dir->filePath(QStringLiteral("state"))));
            ASSERT_TRUE(
                QFile::link(QFileInfo(from).path(), dir->filePath(QStringLiteral("state/veltra"))));
        }
        const QString told = RunHistory::MoveFormer(from, to);
        if (*c.said == '\0')
            EXPECT_EQ(told, QString());
        else
            EXPECT_TRUE(told.contains(QString::fromUtf8(c.said))) << told.toStdString();
        EXPECT_EQ(QFile::exists(from), c.fromAfter.has_value());
        if (c.fromAfter) {
            EXPECT_EQ(Companies(from), *c.fromAfter);
        }
        EXPECT_EQ(QFile::exists(to), c.toAfter.has_value());
        if (c.toAfter) {
            EXPECT_EQ(Companies(to), *c.toAfter);
        }
    }
}

// Across file systems the move is a copy that reaches the disk before the former file goes.
TEST(HistoryMove, AcrossFileSystemsItIsCopiedThenRemoved) {
    struct stat tmp {
    }, shm{};
    auto dir = testenv::NewTempDir();
    QTemporaryDir other(QStringLiteral("/dev/shm/nmirbto-history.XXXXXX"));
    if (!other.isValid() || stat(QFile::encodeName(dir->path()).constData(), &tmp) != 0 ||
        stat("/dev/shm", &shm) != 0 || tmp.st_dev == shm.st_dev)
        GTEST_SKIP() << "no second file system here";
    const QString from = dir->filePath(QStringLiteral("historial.sqlite"));
    const QString to = other.filePath(QStringLiteral("veltra/historial.sqlite"));
    ASSERT_TRUE(RunHistory(from).Add(Record(3)).isEmpty());
    const QString told = RunHistory::MoveFormer(from, to);
    EXPECT_TRUE(told.contains(QStringLiteral("pasó de"))) << told.toStdString();
    EXPECT_FALSE(QFile::exists(from));
    EXPECT_EQ(Companies(to), QList<int>{3});
    EXPECT_EQ(QDir(QFileInfo(to).path()).entryList(QDir::Files), QStringList{"historial.sqlite"});

    // One with an unfinished write stays where it is.
    ASSERT_TRUE(RunHistory(from).Add(Record(4)).isEmpty());
    testenv::WriteFile(from + QStringLiteral("-journal"), "diario");
    QFile::remove(to);
    EXPECT_TRUE(RunHistory::MoveFormer(from, to).contains(QStringLiteral("no se pasó")));
    EXPECT_TRUE(QFile::exists(from));
    EXPECT_FALSE(QFile::exists(to));
}

// A former history that could not be moved is the one in use: its months still count.
TEST(HistoryMove, AFormerHistoryThatStayedIsStillUsed) {
    auto dir = testenv::NewTempDir();
    const QByteArray savedState = qgetenv("XDG_STATE_HOME"), savedData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir->filePath(QStringLiteral("share"))));
    qputenv("XDG_STATE_HOME", QFile::encodeName(dir->filePath(QStringLiteral("state"))));
    const QString former = dir->filePath(QStringLiteral("share/veltra/historial.sqlite"));
    const QString state = dir->filePath(QStringLiteral("state/veltra/historial.sqlite"));
    EXPECT_EQ(RunHistory::DefaultPath(), state);
    ASSERT_TRUE(RunHistory(former).Add(Record(8)).isEmpty());
    EXPECT_EQ(RunHistory::DefaultPath(), former);
    EXPECT_FALSE(RunHistory::MoveFormer().isEmpty());
    EXPECT_EQ(RunHistory::DefaultPath(), state);
    EXPECT_EQ(Companies(RunHistory().Path()), QList<int>{8});
    qputenv("XDG_STATE_HOME", savedState);
    qputenv("XDG_DATA_HOME", savedData);
}

TEST(HistoryMove, TheStateFolderFollowsXdgStateHome) {
    const QByteArray saved = qgetenv("XDG_STATE_HOME"), home = qgetenv("HOME");
    qputenv("HOME", "/home/contab");
    qputenv("XDG_STATE_HOME", "/var/lib/estado");
    EXPECT_EQ(RunHistory::StatePath(), QStringLiteral("/var/lib/estado/veltra/historial.sqlite"));
    // A relative value is to be ignored, as the base directory rules say.
    qputenv("XDG_STATE_HOME", "estado");
    EXPECT_EQ(RunHistory::StatePath(),
              QStringLiteral("/home/contab/.local/state/veltra/historial.sqlite"));
    qunsetenv("XDG_STATE_HOME");
    EXPECT_EQ(RunHistory::StatePath(),
              QStringLiteral("/home/contab/.local/state/veltra/historial.sqlite"));
    qputenv("HOME", home);
    if (saved.isNull())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", saved);
}

} // namespace
