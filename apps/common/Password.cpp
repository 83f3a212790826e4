#include "Password.h"

#include <QByteArray>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace hosts {

namespace {

// What an interrupt at the prompt must put back before the process ends.
int g_promptFd = -1;
termios g_promptSaved{};

void RestoreAndRaise(int sig) {
    if (g_promptFd >= 0)
        tcsetattr(g_promptFd, TCSANOW, &g_promptSaved);
    signal(sig, SIG_DFL);
    raise(sig);
}

} // namespace

QString ReadHiddenLine(int fd, const QString& prompt) {
    termios saved{};
    const bool terminal = tcgetattr(fd, &saved) == 0;
    using Handler = void (*)(int);
    Handler oldInt = SIG_DFL, oldTerm = SIG_DFL;
    if (terminal) {
        g_promptSaved = saved;
        g_promptFd = fd;
        oldInt = signal(SIGINT, RestoreAndRaise);
        oldTerm = signal(SIGTERM, RestoreAndRaise);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    // The prompt comes once the echo is off, so that nothing typed after it can be shown.
    std::fputs(prompt.toUtf8().constData(), stderr);
    std::fflush(stderr);
    QByteArray line;
    char c = 0;
    while (read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    if (terminal) {
        tcsetattr(fd, TCSAFLUSH, &saved);
        g_promptFd = -1;
        signal(SIGINT, oldInt);
        signal(SIGTERM, oldTerm);
    }
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromLocal8Bit(line);
}

QString SessionPassword(const QString& prompt) {
    // Taken out of the environment as it is read, so no process started later inherits it.
    // Unsetting only drops the pointer: the bytes stay in the block that the process started with,
    // which /proc/<pid>/environ shows to the user's other processes for the whole run, so they are
    // overwritten where they are.
    if (char* value = std::getenv(kPasswordVariable)) {
        const QString password = QString::fromLocal8Bit(value);
        std::memset(value, 0, std::strlen(value));
        qunsetenv(kPasswordVariable);
        return password;
    }
    if (isatty(STDIN_FILENO))
        return ReadHiddenLine(STDIN_FILENO, prompt);
    return {};
}

} // namespace hosts
