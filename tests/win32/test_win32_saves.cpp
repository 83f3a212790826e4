// Saves on Windows: a target that another program holds open is never half replaced, and what a
// save leaves is the pair alone, shown, with nothing hidden beside it.
#include "rtl/Errors.h"
#include "rtl/LinesFile.h"
#include "rtl/TextFile.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>
#include <windows.h>

namespace {

// Hidden and system entries are listed too, so a working file left beside the pair shows up as an
// extra name. Sorting by name lets the tests compare with a fixed list: "nomina-lineas.csv" comes
// before "nomina.csv" because '-' (2D) sorts before '.' (2E).
QStringList FolderEntries(const QString& dir) {
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A file that can't be opened gives a marker instead of an empty array, so a missing or still held
// file can't pass for an empty one.
QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no existe)");
}

// Returns void because ASSERT_TRUE needs it; a failed open ends this helper, not the test that
// called it. The file is closed on return, before anything else tries to hold or replace it.
void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The failure value has every bit set, so without the first check a missing file would count as
// hidden. False therefore also covers "not there", and the folder listings are what prove the file
// exists.
bool Hidden(const QString& path) {
    const DWORD a =
        GetFileAttributesW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16()));
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_HIDDEN);
}

// Another process that has the file open without sharing, for as long as this object lives.
class HeldOpen {
public:
    explicit HeldOpen(const QString& path) {
        m_process.start(QCoreApplication::applicationDirPath() +
                            QStringLiteral("/win32_hold_open.exe"),
                        {QDir::toNativeSeparators(path)});
        // Started is not enough: the helper prints "abierto" only once its CreateFileW has
        // succeeded, so waiting for that word ensures the file is held before the test tries to
        // save. If the open fails, the helper exits without printing it and this stays false.
        m_ready = m_process.waitForStarted(30000) && m_process.waitForReadyRead(30000) &&
                  m_process.readAllStandardOutput().startsWith("abierto");
    }
    ~HeldOpen() { Release(); }
    bool Ready() const { return m_ready; }
    // May be called twice: the test calls it midway and the destructor again, when the finished
    // process makes it return at once.
    void Release() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        // The end of its input is what makes the helper leave its read loop, close the file and
        // exit. Waiting for that exit means the handle is gone before the caller reads the file.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(30000))
            m_process.kill();
    }

private:
    QProcess m_process;
    bool m_ready = false;
};

} // namespace

TEST(WindowsSaves, AFileThatAnotherProgramHoldsOpenKeepsTheOldPair) {
    struct Case {
        const char* name;
        bool holdHeader; // else the lines
        bool linesWrittenAsTheRunGoes;
    };
    const Case cases[] = {
        {"header held, lines given", true, false},
        {"lines held, lines given", false, false},
        {"header held, lines written during the run", true, true},
        {"lines held, lines written during the run", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dir = testenv::NewTempDir();
        const QString header = dir->filePath(QStringLiteral("nomina.csv"));
        const QString lines = dir->filePath(QStringLiteral("nomina-lineas.csv"));
        Write(header, "encabezado viejo\r\n");
        Write(lines, "lineas viejas\r\n");

        const QString held = c.holdHeader ? header : lines;
        // Declared after dir, so that on an early return the helper lets go of the file before the
        // folder object is destroyed.
        HeldOpen holder(held);
        ASSERT_TRUE(holder.Ready());
        // Builds its targets afresh on each call, since the same save runs once against the held
        // file and once after its release.
        auto save = [&] {
            // Declared before targets, which keep only a raw pointer to it. When the save throws,
            // unwinding destroys it before the catch body runs, so the folder listing below sees
            // what remains after that.
            std::unique_ptr<rtl::LinesFile> written;
            std::vector<rtl::SaveTarget> targets{{header, {QStringLiteral("encabezado nuevo")}}};
            if (c.linesWrittenAsTheRunGoes) {
                written = std::make_unique<rtl::LinesFile>(lines);
                written->Append(QStringLiteral("línea nueva"));
                targets.push_back({lines, {}, written.get()});
            } else {
                targets.push_back({lines, {QStringLiteral("línea nueva")}});
            }
            rtl::SaveFilesTogether(targets);
        };
        try {
            save();
            ADD_FAILURE() << "the save replaced a file held open";
        } catch (const rtl::Exception& e) {
            // Neither path of the pair contains the other, so this shows that the message names
            // the file actually held.
            EXPECT_TRUE(e.Message().contains(QDir::toNativeSeparators(held)))
                << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("Otro programa lo tiene abierto")))
                << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("ciérrelo")))
                << e.Message().toStdString();
        }
        // Listing needs only the names, so it works while one of the files is still held.
        EXPECT_EQ(FolderEntries(dir->path()),
                  (QStringList{QStringLiteral("nomina-lineas.csv"), QStringLiteral("nomina.csv")}));
        // The held file can be read once the other program lets it go.
        holder.Release();
        EXPECT_EQ(Bytes(header), QByteArray("encabezado viejo\r\n"));
        EXPECT_EQ(Bytes(lines), QByteArray("lineas viejas\r\n"));

        // Closed in the other program, the same save goes through.
        save();
        EXPECT_EQ(Bytes(header), QByteArray("encabezado nuevo\r\n"));
        // The text was given without a line break and gains CR LF; its "í" becomes the single byte
        // ED.
        EXPECT_EQ(Bytes(lines), QByteArray("l\xEDnea nueva\r\n"));
        EXPECT_EQ(FolderEntries(dir->path()),
                  (QStringList{QStringLiteral("nomina-lineas.csv"), QStringLiteral("nomina.csv")}));
        EXPECT_FALSE(Hidden(header));
        EXPECT_FALSE(Hidden(lines));
    }
}

TEST(WindowsSaves, ANewPairIsShownAndALinesFileNeverSavedLeavesNothing) {
    const auto dir = testenv::NewTempDir();
    const QString header = dir->filePath(QStringLiteral("h.csv"));
    const QString lines = dir->filePath(QStringLiteral("l.csv"));
    {
        // The inner scope destroys this object without any save, so the listing after it checks
        // what its destructor leaves, even after Finish.
        rtl::LinesFile dropped(lines);
        dropped.Append(QStringLiteral("nunca guardada"));
        EXPECT_EQ(dropped.Finish(), 0);
    }
    EXPECT_EQ(FolderEntries(dir->path()), QStringList());

    rtl::LinesFile written(lines);
    written.Append(QStringLiteral("a"));
    rtl::SaveFilesTogether({{header, {QStringLiteral("h")}}, {lines, {}, &written}});
    EXPECT_EQ(Bytes(header), QByteArray("h\r\n"));
    EXPECT_EQ(Bytes(lines), QByteArray("a\r\n"));
    EXPECT_FALSE(Hidden(header));
    EXPECT_FALSE(Hidden(lines));
    // Here written is still alive, so a working file must already have gone with the save and not
    // with the destructor.
    EXPECT_EQ(FolderEntries(dir->path()),
              (QStringList{QStringLiteral("h.csv"), QStringLiteral("l.csv")}));
}

// Windows names one file in many ways (letters in either case, either separator): the session's
// database is refused by its identity, its volume serial and file index, whatever the spelling.
TEST(WindowsSaves, TheSessionsDatabaseIsRefusedWhateverTheSpelling) {
    const auto dir = testenv::NewTempDir();
    const QString db = dir->filePath(QStringLiteral("payroll.sqlite"));
    // Written before it is protected, because an identity made of volume serial and file index
    // needs a file on disk.
    Write(db, "SQLite format 3");
    rtl::ProtectFromSaves(db, true);
    const QString spellings[] = {
        dir->filePath(QStringLiteral("PAYROLL.SQLITE")),
        QDir::toNativeSeparators(db),
        dir->filePath(QStringLiteral("Payroll.Sqlite")),
    };
    for (const QString& name : spellings) {
        SCOPED_TRACE(name.toStdString());
        try {
            rtl::SaveFilesTogether({{name, {QStringLiteral("x")}}});
            ADD_FAILURE() << "the session's database was replaced";
        } catch (const rtl::Exception& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("Es la base de datos de la sesión")))
                << e.Message().toStdString();
        }
        // Checked after each spelling, so a change is reported under the name that caused it.
        EXPECT_EQ(Bytes(db), QByteArray("SQLite format 3"));
    }
    // One entry, still in lower case: no attempt added a file or renamed this one to its own
    // spelling.
    EXPECT_EQ(FolderEntries(dir->path()), QStringList{QStringLiteral("payroll.sqlite")});
}
