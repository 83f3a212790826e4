/*
 * Opens a path and reports its mode, device and inode, or the errno of the failed open.
 */
#include "os/PathKind.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

PathKind KindOfPath(const QString& absolutePath) {
    // Opened without blocking, so that the look itself cannot hang.
    const QByteArray path = absolutePath.toUtf8();
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {errno, 0};
    struct stat st {};
    const bool statted = fstat(fd, &st) == 0;
    ::close(fd);
    // Error 0 with mode 0 means the path opened but its kind could not be found out.
    if (!statted)
        return {0, 0u};
    return {0, unsigned(st.st_mode), (unsigned long long)st.st_dev, (unsigned long long)st.st_ino};
}

} // namespace os
