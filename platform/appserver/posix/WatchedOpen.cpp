#include "appserver/WatchedOpen.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace appserver {
namespace {

// Every open of the engine's POSIX files is made without blocking, and the database's own open,
// while a connection opens, is compared with the file the check saw.
struct OpenWatch {
    bool active = false;
    QByteArray name; // the database's name as the engine opens it
    dev_t device = 0;
    ino_t inode = 0;
    mode_t swappedMode = 0; // the kind of file found instead, 0 when none
};
thread_local OpenWatch tWatch;
using OpenCall = int (*)(const char*, int, int);
OpenCall gEngineOpen = nullptr;

int CheckedOpen(const char* path, int flags, int mode) {
    const int fd = gEngineOpen(path, flags | O_NONBLOCK, mode);
    if (fd < 0)
        return fd;
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0 && !(flags & O_NONBLOCK))
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    OpenWatch& w = tWatch;
    if (w.active && w.name == path) {
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_dev != w.device || st.st_ino != w.inode) {
            w.swappedMode = st.st_mode ? st.st_mode : S_IFREG;
            ::close(fd);
            errno = EACCES;
            return -1;
        }
    }
    return fd;
}

void WatchEngineOpens() {
    static const bool installed = [] {
        sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
        if (!vfs || vfs->iVersion < 3 || !vfs->xGetSystemCall || !vfs->xSetSystemCall)
            return false;
        gEngineOpen = reinterpret_cast<OpenCall>(vfs->xGetSystemCall(vfs, "open"));
        return gEngineOpen &&
               vfs->xSetSystemCall(
                   vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&CheckedOpen)) == SQLITE_OK;
    }();
    (void)installed;
}

} // namespace

WatchedOpen::WatchedOpen(const QByteArray& path, const os::PathKind& checked) {
    WatchEngineOpens();
    // The engine opens the name its file layer makes of the one given (its links resolved).
    QByteArray name(4096, '\0');
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs ||
        vfs->xFullPathname(vfs, path.constData(), int(name.size()), name.data()) != SQLITE_OK)
        name = path;
    else
        name.truncate(qsizetype(std::strlen(name.constData())));
    tWatch = OpenWatch{true, name, dev_t(checked.device), ino_t(checked.inode), 0};
}

WatchedOpen::~WatchedOpen() {
    tWatch.active = false;
}

unsigned WatchedOpen::Swapped() const {
    return unsigned(tWatch.swappedMode);
}

} // namespace appserver
