// What a killed run leaves in a folder (its hidden temporary files) is removed by the next save
// there; the files of a process that still runs, and names that are none of ours, stay.
#include "rtl/SaveRecord.h"
#include "rtl/SaveSystem.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>
#include <iostream>
#include <string>

namespace {

QStringList HiddenEntries(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// This test binary run again into the test below that reads its input until it ends: a process
// of the machine that runs for as long as its input stays open.
void StartWaiting(QProcess& child) {
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests",
                 "--gtest_filter=SaveLeftovers.DISABLED_WaitForTheEndOfInput"});
    ASSERT_TRUE(child.waitForStarted(30000));
}

} // namespace

TEST(SaveLeftovers, DISABLED_WaitForTheEndOfInput) {
    std::string line;
    while (std::getline(std::cin, line)) {
    }
}

TEST(SaveLeftovers, OnlyAGoneProcesssFilesAreRemoved) {
    // The name a temporary file gets says its maker, on either system.
    EXPECT_EQ(rtl::savesys::MakerOfTempName(rtl::savesys::NewTempName("a")),
              rtl::savesys::ProcessId());

    QProcess gone;
    StartWaiting(gone);
    const qint64 goneId = gone.processId();
    gone.closeWriteChannel();
    ASSERT_TRUE(gone.waitForFinished(30000));
    QProcess running;
    StartWaiting(running);
    const qint64 runningId = running.processId();

    auto dir = testenv::NewTempDir();
    const QString folder = dir->path();
    const auto named = [](const char* kind, qint64 id) {
        return QStringLiteral(".nmirbto-%1-%2-k3y.tmp").arg(QLatin1String(kind)).arg(id);
    };
    const QStringList removed = {named("a", goneId), named("old", goneId)};
    const QStringList kept = {named("b", runningId), named("a", rtl::savesys::ProcessId()),
                              QStringLiteral(".nmirbto-a-k3y.tmp"), QStringLiteral("notas.tmp"),
                              QStringLiteral("x.csv")};
    for (const QString& name : removed + kept)
        testenv::WriteFile(folder + u'/' + name, "datos\r\n");

    rtl::TakeSaveNotes();
    rtl::RecoverSaves({folder + QStringLiteral("/x.csv")});
    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(HiddenEntries(folder), expected);
    const QStringList notes = rtl::TakeSaveNotes();
    ASSERT_EQ(notes.size(), 1) << notes.join(u'\n').toStdString();
    EXPECT_TRUE(notes[0].startsWith(QStringLiteral("Se quitaron 2 archivos temporales")))
        << notes[0].toStdString();

    running.closeWriteChannel();
    EXPECT_TRUE(running.waitForFinished(30000));
}
