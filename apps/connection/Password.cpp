#include "Password.h"

#include "os/Console.h"
#include "os/UserFolders.h"

#include <QByteArray>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace hosts {

QString ReadHiddenLine(int fd, const QString& prompt) {
    return os::ReadHiddenLine(fd, prompt);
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
    if (path.isEmpty())
        path = os::LibpqPasswordFile();
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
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
    if (os::IsTerminal(stdin))
        return ReadHiddenLine(fileno(stdin), prompt);
    return {};
}

} // namespace hosts
