// The batch host's progress bar from the progress window's counter, and the password prompt's
// terminal handling on a real pseudo-terminal.
#include "Password.h"
#include "ProgressText.h"

#include <QByteArray>
#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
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

TEST(HostsPassword, TheEnvironmentComesFirstEvenWhenEmpty) {
    qputenv(hosts::kPasswordVariable, "s3cr3t");
    EXPECT_EQ(hosts::SessionPassword("unused: "), "s3cr3t");
    qputenv(hosts::kPasswordVariable, "");
    EXPECT_EQ(hosts::SessionPassword("unused: "), "");
    qunsetenv(hosts::kPasswordVariable);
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
