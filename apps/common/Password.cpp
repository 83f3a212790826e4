#include "Password.h"

#include "os/Console.h"

#include <QByteArray>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace hosts {

QString ReadHiddenLine(int fd, const QString& prompt) {
    return os::ReadHiddenLine(fd, prompt);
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
    if (os::IsTerminal(stdin))
        return ReadHiddenLine(fileno(stdin), prompt);
    return {};
}

} // namespace hosts
