// The lines file a run writes as it goes: nothing in the target's folder until the save names it,
// the bytes of the lines as the saved list would have them, and a failure of the file kept for the
// save to report instead of raised in the middle of a run.
#include "rtl/LinesFile.h"
#include "rtl/TextFile.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnv.h"

#include <QDir>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

QStringList FolderEntries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                               QDir::NoDotAndDotDot);
}

} // namespace

TEST(LinesFile, NothingIsInTheFolderUntilTheSaveNamesIt) {
    const auto dir = testenv::NewTempDir();
    const QString target = QDir(dir->path()).filePath(QStringLiteral("enero.csv"));
    QStringList lines;
    for (int i = 0; i < 30000; ++i) // past the block written at a time
        lines << QStringLiteral("1,%1,51050601,51050601,0,2500000,,CC-101,Ñandú,INTERFAZ").arg(i);
    {
        rtl::LinesFile file(target);
        file.Append(lines);
        EXPECT_EQ(file.LineCount(), 30000);
        EXPECT_TRUE(FolderEntries(dir->path()).isEmpty());
        ASSERT_EQ(file.Finish(), 0);
        const int folder =
            ::open(QFile::encodeName(dir->path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_EQ(file.LinkInto(folder, "enero.csv"), 0);
        ::close(folder);
    }
    EXPECT_EQ(testenv::ReadFile(target), rtl::EncodeLines(lines));
    // Not named: gone with the run, whatever it wrote.
    {
        rtl::LinesFile file(QDir(dir->path()).filePath(QStringLiteral("febrero.csv")));
        file.Append(lines);
        file.Finish();
    }
    EXPECT_EQ(FolderEntries(dir->path()), QStringList{QStringLiteral("enero.csv")});
}

TEST(LinesFile, AFailureIsKeptForTheSave) {
    const auto dir = testenv::NewTempDir();
    struct Case {
        const char* name;
        QString target;
        long limit; // bytes a file may reach, 0 for none
        int error;
    };
    const Case cases[] = {
        {"a folder that does not exist", QDir(dir->path()).filePath("no/enero.csv"), 0, ENOENT},
        {"a disk that fills during the run", QDir(dir->path()).filePath("enero.csv"), 100000,
         EFBIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<testenv::FileSizeLimit> limit;
        if (c.limit)
            limit = std::make_unique<testenv::FileSizeLimit>(rlim_t(c.limit));
        rtl::LinesFile file(c.target);
        for (int i = 0; i < 50000; ++i)
            file.Append(QStringLiteral("1,%1,51050601,51050601,0,2500000,,CC-101,,X").arg(i));
        EXPECT_EQ(file.LineCount(), 50000); // the run goes on
        EXPECT_EQ(file.Finish(), c.error);
        EXPECT_EQ(file.LinkInto(AT_FDCWD, "x"), c.error);
        EXPECT_TRUE(FolderEntries(dir->path()).isEmpty());
    }
}
