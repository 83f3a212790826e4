/*
 * Detects a terminal, measures its width, reads one line with the echo off and picks a runtime
 * folder for the process. ReadHiddenLine shares the prompt's descriptor and saved settings with a
 * signal handler, which puts the terminal back if SIGINT or SIGTERM arrives during the prompt.
 * Those globals hold one prompt, so two prompts must not overlap.
 */
#include "os/Console.h"

#include <QByteArray>
#include <cerrno>
#include <csignal>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace os {

namespace {

// What an interrupt at the prompt must put back before the process ends.
int g_promptFd = -1;
termios g_promptSaved{};

void RestoreAndRaise(int sig) {
    if (g_promptFd >= 0)
        tcsetattr(g_promptFd, TCSANOW, &g_promptSaved);
    // With the default action back in place, the raised signal ends the process and its parent
    // sees the real cause.
    signal(sig, SIG_DFL);
    raise(sig);
}

} // namespace

bool IsTerminal(std::FILE* stream) {
    return isatty(fileno(stream));
}

int TerminalColumns(std::FILE* stream) {
    winsize size{};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

QString ReadHiddenLine(int fd, const QString& prompt) {
    termios saved{};
    const bool terminal = tcgetattr(fd, &saved) == 0;
    using Handler = void (*)(int);
    Handler oldInt = SIG_DFL, oldTerm = SIG_DFL;
    if (terminal) {
        // Settings first, then the descriptor, then the handlers, and the echo goes off last: a
        // signal finds everything it has to restore.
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
    // Reading byte by byte leaves whatever follows the line break to the next reader; end of file
    // or an error also ends the line.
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

void PrepareBatchProcess() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const QByteArray runtime = "/tmp/runtime-" + QByteArray::number(uint(getuid()));
    if (mkdir(runtime.constData(), 0700) == 0 || errno == EEXIST) {
        struct stat info {};
        // lstat does not follow a symbolic link, so one of that name is refused; so is mode 0755,
        // as 0755 & 077 is 055.
        if (lstat(runtime.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
            info.st_uid == getuid() && (info.st_mode & 077) == 0)
            qputenv("XDG_RUNTIME_DIR", runtime);
    }
}

void PrepareConsoleOutput() {
    // A terminal takes UTF-8 and LF as they are.
}

} // namespace os
