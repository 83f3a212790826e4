#include "Password.h"

#include <QByteArray>
#include <QFile>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/stat.h>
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

namespace {

// Takes a variable out of the environment as it is read, so no process started later inherits
// it. Unsetting only drops the pointer: the bytes stay in the block that the process started
// with, which /proc/<pid>/environ shows to the user's other processes for the whole run, so they
// are overwritten where they are. Nothing when it is not set.
std::optional<QString> TakeVariable(const char* name) {
    char* value = std::getenv(name);
    if (!value)
        return std::nullopt;
    const QString text = QString::fromLocal8Bit(value);
    std::memset(value, 0, std::strlen(value));
    qunsetenv(name);
    return text;
}

} // namespace

QString PasswordFile() {
    QString path = qEnvironmentVariable("PGPASSFILE");
    if (path.isEmpty()) {
        const QByteArray home = qgetenv("HOME");
        if (home.isEmpty())
            return {};
        path = QString::fromLocal8Bit(home) + QStringLiteral("/.pgpass");
    }
    struct stat info {};
    if (stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return path;
}

bool PasswordInEnvironment() {
    return qEnvironmentVariableIsSet(kPasswordVariable) ||
           qEnvironmentVariableIsSet(kLibpqPasswordVariable);
}

QString SessionPassword(const QString& prompt) {
    // Ours first, then libpq's own variable, which libpq would otherwise read itself and leave in
    // the environment of everything this process starts.
    if (std::optional<QString> ours = TakeVariable(kPasswordVariable)) {
        // Wiped too: ours wins, and libpq's must not outlive the read either.
        if (std::optional<QString> libpq = TakeVariable(kLibpqPasswordVariable))
            libpq->fill(u'\0');
        return *ours;
    }
    if (std::optional<QString> libpq = TakeVariable(kLibpqPasswordVariable))
        return *libpq;
    // No password given: libpq takes it from its password file, which a scheduled job uses.
    if (!PasswordFile().isEmpty())
        return {};
    if (isatty(STDIN_FILENO))
        return ReadHiddenLine(STDIN_FILENO, prompt);
    return {};
}

} // namespace hosts
