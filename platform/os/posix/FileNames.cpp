/*
 * Links, compares, classifies and flushes files by path, with failures given as an errno value or
 * as false.
 */
#include "os/FileNames.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

int LinkNew(const QByteArray& from, const QByteArray& to) {
    // link() fails with EEXIST when the target exists, so nothing is ever replaced.
    return ::link(from.constData(), to.constData()) == 0 ? 0 : errno;
}

bool SameFile(const QByteArray& a, const QByteArray& b) {
    struct stat x {
    }, y{};
    // stat follows symbolic links, so a link and its target count as the same file.
    return ::stat(a.constData(), &x) == 0 && ::stat(b.constData(), &y) == 0 &&
           x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

bool IsRegularFile(const QByteArray& path) {
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

int SyncFile(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // errno is kept before close can change it.
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

} // namespace os
