// The batch host's progress bar from the progress window's counter, drawn while a real progress
// window lets its messages through, and the password prompt's terminal handling on a real
// pseudo-terminal.
#include "Password.h"
#include "ProgressReporter.h"
#include "ProgressText.h"

#include "progress/UINFOP50.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

TEST(HostsProgressText, TheCounterOfTheProgressWindow) {
    struct Row {
        const char* text;
        bool ok;
        int current, total;
    };
    const Row rows[] = {
        {"12 de 300", true, 12, 300}, {"0 de 0", true, 0, 0},
        {" 1 de 1 ", true, 1, 1},     {"", false, 0, 0},
        {"12 of 300", false, 0, 0},   {"12 de", false, 0, 0},
        {"-1 de 4", false, 0, 0},     {"99999999999 de 1", false, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        int current = -7, total = -7;
        EXPECT_EQ(hosts::ParseItemCounter(QString::fromUtf8(r.text), current, total), r.ok);
        if (r.ok) {
            EXPECT_EQ(current, r.current);
            EXPECT_EQ(total, r.total);
        }
    }
}

TEST(HostsProgressText, TheBarStaysWithinItsWidth) {
    struct Row {
        int current, total, width;
        const char* line;
    };
    const Row rows[] = {
        {0, 4, 8, "[--------]   0%  0 de 4"},    {1, 4, 8, "[##------]  25%  1 de 4"},
        {3, 4, 8, "[######--]  75%  3 de 4"},    {4, 4, 8, "[########] 100%  4 de 4"},
        {5, 4, 8, "[########] 100%  5 de 4"}, // the window may count past its maximum
        {1, 3, 10, "[###-------]  33%  1 de 3"}, {0, 0, 4, "[----]   0%  0 de 0"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(hosts::ProgressBarLine(r.current, r.total, r.width).toStdString(), r.line);
    }
}

QByteArray Contents(FILE* f) {
    std::fflush(f);
    QByteArray bytes;
    std::rewind(f);
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        bytes.append(buf, qsizetype(n));
    return bytes;
}

// A run as the module's runs drive the window: the bar follows the counter that the window shows.
QByteArray DrawRun(bool enabled, int items) {
    FILE* out = std::tmpfile();
    hosts::ProgressReporter reporter(enabled, out);
    std::unique_ptr<TFrmInfoP50> window(vcl::Create<TFrmInfoP50>());
    reporter.Start();
    window->Inicializar(items, true);
    for (int i = 0; i < items; ++i) {
        window->NombreItemActual(QStringLiteral("PROCESO %1").arg(i));
        window->ItemActualTerminado();
    }
    window->Finalizar();
    reporter.Stop();
    QByteArray drawn = Contents(out);
    std::fclose(out);
    return drawn;
}

TEST(HostsProgressReporter, TheBarFollowsTheProgressWindowsCounter) {
    const QByteArray drawn = DrawRun(true, 3);
    EXPECT_TRUE(drawn.contains("0 de 3")) << drawn.toStdString();
    EXPECT_TRUE(drawn.contains(" 33%  1 de 3")) << drawn.toStdString();
    EXPECT_TRUE(drawn.contains("100%  3 de 3")) << drawn.toStdString();
    // Each drawing starts at the left margin, and the line is erased at the end.
    EXPECT_TRUE(drawn.startsWith("\r["));
    EXPECT_TRUE(drawn.endsWith("\r\033[K"));
}

TEST(HostsProgressReporter, NothingIsDrawnWhenDisabledOrWithoutAWindow) {
    EXPECT_EQ(DrawRun(false, 3), QByteArray());
    FILE* out = std::tmpfile();
    {
        hosts::ProgressReporter reporter(true, out);
        reporter.Start();
        // A hidden progress window (created, never initialised) is no run.
        std::unique_ptr<TFrmInfoP50> window(vcl::Create<TFrmInfoP50>());
        QApplication::processEvents();
        reporter.Stop();
    }
    EXPECT_EQ(Contents(out), QByteArray());
    std::fclose(out);
}

TEST(HostsPassword, TheEnvironmentComesFirstEvenWhenEmpty) {
    qputenv(hosts::kPasswordVariable, "s3cr3t");
    EXPECT_EQ(hosts::SessionPassword("unused: "), "s3cr3t");
    EXPECT_FALSE(qEnvironmentVariableIsSet(hosts::kPasswordVariable)); // no child inherits it
    qputenv(hosts::kPasswordVariable, "");
    EXPECT_EQ(hosts::SessionPassword("unused: "), "");
    EXPECT_FALSE(qEnvironmentVariableIsSet(hosts::kPasswordVariable));
}

// Ours first, then libpq's; whichever is read, neither stays for a child to inherit. With libpq's
// password file there and no variable, none is given: libpq reads the file.
TEST(HostsPassword, TheSourcesInTheirOrderAndNoneLeftBehind) {
    auto dir = testenv::NewTempDir();
    const QString passFile = dir->filePath(QStringLiteral("pgpass"));
    testenv::WriteFile(passFile, "*:*:*:contab:s3cr3t\n");
    struct Case {
        const char* name;
        const char* ours;  // nullptr: unset
        const char* libpq; // nullptr: unset
        bool passFile;
        const char* password;
    };
    const Case cases[] = {
        {"ours alone", "uno", nullptr, false, "uno"},
        {"libpq's alone", nullptr, "dos", false, "dos"},
        {"both: ours", "uno", "dos", false, "uno"},
        {"ours empty still wins", "", "dos", false, ""},
        {"the password file", nullptr, nullptr, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qunsetenv(hosts::kPasswordVariable);
        qunsetenv(hosts::kLibpqPasswordVariable);
        if (c.ours)
            qputenv(hosts::kPasswordVariable, c.ours);
        if (c.libpq)
            qputenv(hosts::kLibpqPasswordVariable, c.libpq);
        qputenv("PGPASSFILE", QFile::encodeName(c.passFile ? passFile : dir->filePath("none")));
        EXPECT_EQ(hosts::PasswordFile().isEmpty(), !c.passFile);
        EXPECT_EQ(hosts::SessionPassword(QStringLiteral("unused: ")),
                  QString::fromUtf8(c.password));
        EXPECT_FALSE(qEnvironmentVariableIsSet(hosts::kPasswordVariable));
        EXPECT_FALSE(qEnvironmentVariableIsSet(hosts::kLibpqPasswordVariable));
    }
    qunsetenv("PGPASSFILE");
}

TEST(HostsPassword, ThePromptDoesNotEchoAndPutsTheTerminalBack) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    ASSERT_TRUE(before.c_lflag & ECHO);

    // The person types once the echo is off, as one does after the prompt appears.
    std::atomic<bool> typed{false};
    std::thread person([&] {
        for (;;) {
            termios now{};
            if (tcgetattr(slave, &now) == 0 && !(now.c_lflag & ECHO))
                break;
            std::this_thread::yield();
        }
        const char line[] = "pa ss\n";
        typed = write(master, line, sizeof line - 1) == ssize_t(sizeof line - 1);
    });
    const QString password = hosts::ReadHiddenLine(slave, QStringLiteral("Password: "));
    person.join();
    ASSERT_TRUE(typed);
    EXPECT_EQ(password, "pa ss");

    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);

    // What the terminal showed: the line break at most, never the password.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    QByteArray shown;
    char buf[256];
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;)
        shown.append(buf, n);
    EXPECT_FALSE(shown.contains("pa ss")) << shown.toStdString();
    close(master);
    close(slave);
}

} // namespace
