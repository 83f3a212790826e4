// Text lines saved as Windows-1252 with CR LF, and the atomic save that never damages a file.
#include "rtl/Errors.h"
#include "rtl/TextFile.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Hidden entries are listed because the save's temporary names start with a dot, and system ones
// because pipes and devices count as such. Sorting by name lets two listings be compared directly.
QStringList FolderEntries(const QString& dir) {
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The kind of entry at the path itself, as lstat does not follow a link; 0 when there is none,
// which matches no kind.
mode_t FileType(const QString& path) {
    struct stat st {};
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & S_IFMT;
}

} // namespace

TEST(Windows1252, Encoding) {
    const auto u8 = [](const char* s) { return QString::fromUtf8(s); };
    struct Case {
        const char* name;
        QString text;
        QByteArray expected;
    };
    // A character with a byte of its own gets it, an accented or stroke letter without one falls
    // back to its base letter, and the rest become a question mark. Fullwidth digits and letters
    // are folded to ASCII but a fullwidth comma or quote is not: as a plain comma or quote it
    // would change how a CSV line splits. In the mixed row the literal is broken after \xe9
    // because the f that follows is a hex digit and would join the escape.
    const Case cases[] = {
        {"ascii and controls", u8("a,B 1\t~"), QByteArray("a,B 1\t~")},
        {"euro", u8("€"), QByteArray("\x80")},
        {"spanish accents", u8("áéíóúñÑüÁ"), QByteArray("\xe1\xe9\xed\xf3\xfa\xf1\xd1\xfc\xc1")},
        {"letters of the 0x80 row", u8("ŠšŽžŒœŸ"), QByteArray("\x8a\x9a\x8e\x9e\x8c\x9c\x9f")},
        {"punctuation of the 0x80 row", u8("–—‘’“”…"), QByteArray("\x96\x97\x91\x92\x93\x94\x85")},
        {"stroke letters", u8("łŁđĐ"), QByteArray("lLdD")},
        {"double acute", u8("ŐőŰű"), QByteArray("OoUu")},
        {"other accents", u8("ăĂțșčę"), QByteArray("aAtsce")},
        {"dotless i", u8("ı"), QByteArray("i")},
        {"minus sign", u8("−5"), QByteArray("-5")},
        {"CJK", u8("中"), QByteArray("?")},
        {"fullwidth digit and letter", u8("１Ａ"), QByteArray("1A")},
        {"separators' compatibility forms", u8("，＂﹐\u2028"), QByteArray("????")},
        {"surrogate pair is one character", u8("a😀b"), QByteArray("a?b")},
        {"lone surrogate", QString(u'a') + QChar(0xD800) + QChar(u'b'), QByteArray("a?b")},
        // ASCII goes four characters at a time: what follows a run of them still counts.
        {"accents between runs of ascii", u8("abcdéfghiÑjklmn€opqrs"),
         QByteArray("abcd\xe9"
                    "fghi\xd1"
                    "jklmn\x80"
                    "opqrs")},
        {"surrogate pair after four ascii", u8("abcd😀efgh"), QByteArray("abcd?efgh")},
        {"lone surrogate at the end of a run", u8("abcdefg") + QChar(0xDC00),
         QByteArray("abcdefg?")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rtl::ToWindows1252(c.text), c.expected) << c.name;
}

// Windows-1252 assigns no character to five of its bytes, such as 0x81. They must still decode to
// something that encodes back to the same byte.
TEST(Windows1252, EveryByteRoundTrips) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    const QString text = rtl::FromWindows1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text[0x80], QChar(0x20AC));
    EXPECT_EQ(text[0xE1], QChar(0xE1));
    EXPECT_EQ(rtl::ToWindows1252(text), all);
}

TEST(SaveLinesToFile, WritesCrLfWithoutBom) {
    auto dir = testenv::NewTempDir();
    const QString path = dir->filePath("out.csv");
    testenv::WriteFile(path, QByteArray(5000, 'x')); // longer than the new text: no tail may stay
    // The break ends each line rather than standing between lines, so the last one has it too and
    // the empty string becomes a bare CR LF.
    rtl::SaveLinesToFile({QString::fromUtf8("Nómina,1"), QString::fromUtf8("€ x"), ""}, path);
    EXPECT_EQ(testenv::ReadFile(path), QByteArray("N\xf3mina,1\r\n\x80 x\r\n\r\n"));
    EXPECT_EQ(FolderEntries(dir->path()), QStringList{"out.csv"});

    rtl::SaveLinesToFile({"last"}, path);
    EXPECT_EQ(testenv::ReadFile(path), QByteArray("last\r\n"));
    // No lines give an empty file, not a single line break.
    rtl::SaveLinesToFile({}, path);
    EXPECT_EQ(testenv::ReadFile(path), QByteArray());
}

TEST(SaveLinesToFile, FailedSaveLeavesTargetWhole) {
    auto dir = testenv::NewTempDir();
    const QByteArray old("old text\r\nstays\r\n");
    const QStringList lines{"new", "text"};
    // 2000 lines of 100 characters and CR LF make 204000 bytes, far over the 4096 allowed in the
    // case that uses them.
    const QStringList big(2000, QString(100, u'n'));

    // Root ignores permissions, so each case fails for a reason that holds for every user.
    struct Case {
        const char* name;
        QString target;
        // Left empty for the pipe and the device, which have no content to compare; opening a pipe
        // to read would wait for a writer.
        QString witness; // what must stay as it was
        QStringList lines;
        rlim_t sizeLimit; // 0: none
    };
    const QString blocker = dir->filePath("blocker");
    testenv::WriteFile(blocker, old);
    const QString folder = dir->filePath("folder");
    QDir().mkpath(folder);
    testenv::WriteFile(folder + "/inside.csv", old);
    const QString fifo = dir->filePath("fifo");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString existing = dir->filePath("existing.csv");
    testenv::WriteFile(existing, old);

    // The two short lines take 11 bytes with their breaks, so a limit of 4 stops even a file that
    // fits in one small write.
    std::vector<Case> cases = {
        {"parent is a regular file", blocker + "/out.csv", blocker, lines, 0},
        {"target is a folder", folder, folder + "/inside.csv", lines, 0},
        {"target is a pipe", fifo, QString(), lines, 0},
        {"disk refuses the bytes", existing, existing, big, 4096},
        {"disk refuses a small file", existing, existing, lines, 4},
    };
    // A character device like /dev/full, made inside the temporary folder (needs root).
    const QString device = dir->filePath("full");
    // Without the right to make a device the call fails and the case is left out, which is why the
    // device's type is checked further down only if it exists.
    if (mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(1, 7)) == 0)
        cases.push_back({"target is a device", device, QString(), lines, 0});

    // Taken after all the targets are in place, so one listing serves every case.
    const QStringList before = FolderEntries(dir->path());
    for (const Case& c : cases) {
        {
            // The limit ends with this inner block, so it applies to the save alone and not to the
            // checks after it.
            std::unique_ptr<testenv::FileSizeLimit> limit;
            if (c.sizeLimit)
                limit = std::make_unique<testenv::FileSizeLimit>(c.sizeLimit);
            EXPECT_THROW(rtl::SaveLinesToFile(c.lines, c.target), rtl::Exception) << c.name;
        }
        if (!c.witness.isEmpty()) {
            EXPECT_EQ(testenv::ReadFile(c.witness), old) << c.name;
        }
        EXPECT_EQ(FolderEntries(dir->path()), before) << c.name << ": a stray file was left";
    }
    // The listing compares names only. A save that renamed its new file over the pipe would keep
    // the name and pass that check, so the type is checked as well.
    EXPECT_EQ(FileType(folder), mode_t(S_IFDIR));
    EXPECT_EQ(FileType(fifo), mode_t(S_IFIFO));
    if (QFileInfo::exists(device)) {
        EXPECT_EQ(FileType(device), mode_t(S_IFCHR));
    }
    EXPECT_EQ(FolderEntries(folder), QStringList{"inside.csv"});
}

// The target is the folder itself, a save that must fail, and the message has to carry its path.
TEST(SaveLinesToFile, ErrorNamesTheFile) {
    auto dir = testenv::NewTempDir();
    try {
        rtl::SaveLinesToFile({"x"}, dir->path());
        ADD_FAILURE() << "no error";
    } catch (const rtl::Exception& e) {
        EXPECT_TRUE(e.Message().contains(dir->path())) << e.Message().toStdString();
    }
}

// A commit's record found by a later save: forward when every new file is whole, where it stands
// or under its temporary name; back to the old pair when one is not (here the header's new file
// is lost), the old lines coming back from where the exchange left them.
TEST(SaveRecord, AnInterruptedCommitIsFinishedOrUndone) {
    const QByteArray newLines = "nuevas\r\n", newHeader = "encabezado nuevo\r\n";
    const QByteArray oldLines = "anteriores\r\n", oldHeader = "encabezado anterior\r\n";
    const auto sha = [](const QByteArray& b) {
        return QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex();
    };
    struct Case {
        const char* name;
        bool headerTempWhole; // the header's new file under its temporary name, else lost
        // What the two files must hold after recovery, not what they hold before it.
        QByteArray lines, header;
        const char* said;
    };
    // Lines and header are one pair and must never end up mixed. In the second case the lines
    // already hold their new text, but the header can no longer follow, so the lines go back too.
    const Case cases[] = {
        {"the lines renamed, the header not yet", true, newLines, newHeader, "se terminó"},
        {"the header's new file lost", false, oldLines, oldHeader, "se deshizo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dir = testenv::NewTempDir();
        const QString folder = dir->path();
        // The lines were exchanged: the new file in place, the old one under the temporary name.
        testenv::WriteFile(folder + "/x.csv", newLines);
        testenv::WriteFile(folder + "/.nmirbto-a-1-t.tmp", oldLines);
        testenv::WriteFile(folder + "/ENCABEZADO_x.csv", oldHeader);
        if (c.headerTempWhole)
            testenv::WriteFile(folder + "/.nmirbto-b-1-t.tmp", newHeader);
        rtl::savesys::Folder f;
        ASSERT_EQ(rtl::savesys::OpenFolder(nullptr, QFile::encodeName(folder), f), 0);
        // The record is written directly, with no save, to set up the state an interrupted commit
        // leaves. It gives the size and hash of each new file, by which recovery can tell whether
        // that file is whole. Both files are recorded in either case, so a lost header shows up as
        // an entry with no matching file.
        ASSERT_EQ(rtl::WriteCommitRecord(
                      f, {{"x.csv", ".nmirbto-a-1-t.tmp", {}, true, newLines.size(), sha(newLines)},
                          {"ENCABEZADO_x.csv",
                           ".nmirbto-b-1-t.tmp",
                           {},
                           true,
                           newHeader.size(),
                           sha(newHeader)}}),
                  0);
        // Notes left from earlier work are taken out first, so that the single note expected below
        // comes from this recovery.
        rtl::TakeSaveNotes();
        // Only the lines file is named; the header in the same folder is reached through the
        // record.
        rtl::RecoverSaves({folder + "/x.csv"});
        EXPECT_EQ(testenv::ReadFile(folder + "/x.csv"), c.lines);
        EXPECT_EQ(testenv::ReadFile(folder + "/ENCABEZADO_x.csv"), c.header);
        // The record and the temporary files must be gone as well, whichever way the commit went.
        EXPECT_EQ(FolderEntries(folder), QStringList({"ENCABEZADO_x.csv", "x.csv"}));
        const QStringList notes = rtl::TakeSaveNotes();
        ASSERT_EQ(notes.size(), 1) << notes.join('\n').toStdString();
        EXPECT_TRUE(notes[0].contains(QString::fromUtf8(c.said))) << notes[0].toStdString();
    }
}

// A record planted by another user in a folder others may write moves nothing: it could name any
// file of the folder as the place for one of its own.
TEST(SaveRecord, AnotherUsersRecordIsNotObeyed) {
    if (geteuid() != 0)
        GTEST_SKIP() << "giving the record to another user needs root";
    auto dir = testenv::NewTempDir();
    const QString folder = dir->path();
    // Writable by everyone with the sticky bit, as /tmp usually is, so another user could really
    // have put files here.
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 01777), 0);
    const QByteArray mine = "del usuario\r\n", planted = "del otro\r\n";
    testenv::WriteFile(folder + "/x.csv", mine);
    testenv::WriteFile(folder + "/.nmirbto-a-1-t.tmp", planted);
    rtl::savesys::Folder f;
    ASSERT_EQ(rtl::savesys::OpenFolder(nullptr, QFile::encodeName(folder), f), 0);
    // Size and hash match the planted file, so the record is valid in itself and would be carried
    // out if it were the user's own. That leaves its owner as the reason to ignore it.
    ASSERT_EQ(rtl::WriteCommitRecord(
                  f, {{"x.csv",
                       ".nmirbto-a-1-t.tmp",
                       {},
                       true,
                       planted.size(),
                       QCryptographicHash::hash(planted, QCryptographicHash::Sha256).toHex()}}),
              0);
    // The owner is changed only once both files are written, since this process creates them as
    // root.
    for (const char* name : {"/.nmirbto-registro", "/.nmirbto-a-1-t.tmp"})
        ASSERT_EQ(chown(QFile::encodeName(folder + name).constData(), 12345, 12345), 0);
    rtl::TakeSaveNotes();
    rtl::RecoverSaves({folder + "/x.csv"});
    // Had the record been followed, x.csv would now hold the planted text. Nothing is reported
    // either, as nothing was finished or undone.
    EXPECT_EQ(testenv::ReadFile(folder + "/x.csv"), mine);
    EXPECT_TRUE(rtl::TakeSaveNotes().isEmpty());
}
