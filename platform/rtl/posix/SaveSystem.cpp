// The POSIX form of the saves' system calls: descriptors of opened folders and the *at calls
// relative to them, renameat2's exchange, flock on the folder, O_TMPFILE for unnamed files.
#include "rtl/SaveSystem.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rtl::savesys {
namespace {

int Fd(std::intptr_t handle) {
    return int(handle);
}

Entry EntryOf(const struct stat& st) {
    Entry e;
    e.id = {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
    e.kind = S_ISREG(st.st_mode)   ? Kind::Regular
             : S_ISDIR(st.st_mode) ? Kind::Folder
             : S_ISLNK(st.st_mode) ? Kind::Link
                                   : Kind::Other;
    // The whole st_mode, type bits included, so a user of the permissions has to mask it, as
    // TakeOwnerAndMode does.
    e.mode = st.st_mode;
    e.owner = st.st_uid;
    e.group = st.st_gid;
    e.size = st.st_size;
    return e;
}

// Takes the system call as its argument, so errno is read straight after it, before another call
// can change it.
int Result(int rc) {
    return rc == 0 ? 0 : errno;
}

} // namespace

// The handle moves over and the source is left at -1, so exactly one Folder closes each
// descriptor. The test is >= 0 because 0 is a valid descriptor.
Folder& Folder::operator=(Folder&& o) noexcept {
    if (this != &o) {
        if (m_handle >= 0)
            ::close(Fd(m_handle));
        m_handle = o.m_handle;
        o.m_handle = -1;
    }
    return *this;
}

Folder::~Folder() {
    if (m_handle >= 0)
        ::close(Fd(m_handle));
}

// An empty path means the folder itself, or the current one when at is null. With noFollow a link
// as the last part of the path is refused, and the O_PATH descriptor serves only for fstat and as
// the base of *at calls: FlushFolder and LockFolder need a folder opened without it.
int OpenFolder(const Folder* at, const QByteArray& path, Folder& out, bool noFollow) {
    const int fd =
        ::openat(at ? Fd(at->Handle()) : AT_FDCWD, path.isEmpty() ? "." : path.constData(),
                 O_DIRECTORY | O_CLOEXEC | (noFollow ? O_PATH | O_NOFOLLOW : O_RDONLY));
    if (fd < 0)
        return errno;
    out = Folder(fd);
    return 0;
}

int StatFolder(const Folder& folder, FolderInfo& info) {
    struct stat st {};
    if (::fstat(Fd(folder.Handle()), &st) != 0)
        return errno;
    info.id = {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
    info.owner = st.st_uid;
    // Both bits are needed: mode 1777 gives true, 0777 and 1755 give false.
    info.sharedSticky = (st.st_mode & S_ISVTX) && (st.st_mode & S_IWOTH);
    return 0;
}

int StatEntry(const Folder& folder, const QByteArray& name, Entry& entry) {
    struct stat st {};
    if (::fstatat(Fd(folder.Handle()), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    entry = EntryOf(st);
    return 0;
}

// Follows links, unlike StatEntry: for a link the id is that of the file it leads to.
int StatPath(const QByteArray& path, FileId& id) {
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return errno;
    id = {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
    return 0;
}

int ReadLink(const Folder& folder, const QByteArray& name, QByteArray& target) {
    target.resize(4096);
    const ssize_t n =
        ::readlinkat(Fd(folder.Handle()), name.constData(), target.data(), size_t(target.size()));
    // readlinkat cuts a long target without an error, so a full buffer counts as too long: 4095
    // bytes pass, 4096 give ENAMETOOLONG.
    if (n < 0 || n >= target.size()) {
        target.clear();
        return n < 0 ? errno : ENAMETOOLONG;
    }
    target.truncate(n);
    return 0;
}

// Asks with the effective user's rights. Only EACCES means no; any other failure, such as a name
// that does not exist, answers true.
bool MayWrite(const Folder& folder, const QByteArray& name) {
    return ::faccessat(Fd(folder.Handle()), name.constData(), W_OK, AT_EACCESS) == 0 ||
           errno != EACCES;
}

unsigned CurrentUser() {
    return ::geteuid();
}

QString UserName(unsigned user) {
    if (const passwd* pw = ::getpwuid(uid_t(user)))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(user);
}

// Without following links, so a dangling link also counts as a taken name. The name is free only
// at the moment of the look: whoever creates it must still be ready for EEXIST, which O_EXCL in
// Create ensures is reported.
QByteArray TempName(const Folder& folder, const char* kind) {
    for (;;) {
        QByteArray name = NewTempName(kind);
        struct stat st {};
        if (::fstatat(Fd(folder.Handle()), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
            errno == ENOENT)
            return name;
    }
}

// An unnamed file disappears with its last descriptor, so closing is enough; one that CreateBeside
// had to name is unlinked too, unless NameIn has already moved it.
TempFile::~TempFile() {
    if (m_handle >= 0)
        ::close(Fd(m_handle));
    m_handle = -1;
    if (!m_named.isEmpty())
        ::unlink(m_named.constData());
    m_named.clear();
}

// m_named stays empty here, so the destructor closes this file but does not remove it: that is
// left to the caller, who knows the name.
int TempFile::Create(const Folder& folder, const QByteArray& name, TempFile& out) {
    const int fd = ::openat(Fd(folder.Handle()), name.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    out = TempFile();
    out.m_handle = fd;
    return 0;
}

int TempFile::CreateBeside(const QByteArray& folderPath, TempFile& out) {
    out = TempFile();
    int fd = ::open(folderPath.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    QByteArray named;
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A disk without unnamed files: a hidden name of its own, removed however the run ends
        // but for a kill that gives no chance.
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            named = folderPath + '/' + NewTempName("lineas");
            fd = ::open(named.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0666);
            if (fd < 0 && errno != EEXIST)
                break;
        }
    }
    // out receives a name only together with an open descriptor, so a failed attempt never makes
    // the destructor unlink a file that somebody else holds under that name.
    if (fd < 0)
        return errno ? errno : EIO;
    out.m_handle = fd;
    out.m_named = named;
    return 0;
}

// One write may take only part of the data: if 4 of 10 bytes go out, the next turn starts at the
// fifth with 6 left. A write of nothing is reported as a full disk, otherwise the loop would never
// end.
int TempFile::Write(const char* data, long long size) {
    while (size > 0) {
        const ssize_t n = ::write(Fd(m_handle), data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC;
        data += n;
        size -= n;
    }
    return 0;
}

int TempFile::Flush() {
    return Result(::fsync(Fd(m_handle)));
}

int TempFile::Close() {
    const int fd = Fd(m_handle);
    // Forgotten before the close, whatever its result, so the destructor cannot close the same
    // number again after another file has received it.
    m_handle = -1;
    return Result(::close(fd));
}

// The owner goes first because a change of owner may clear mode bits. If the owner is refused, uid
// -1 leaves it as it is and tries the group alone. The mask keeps just the permissions: 0100644
// becomes 0644, and set-user-ID, set-group-ID and sticky bits are dropped.
void TempFile::TakeOwnerAndMode(const Entry& replaced) {
    const int fd = Fd(m_handle);
    if (::fchown(fd, replaced.owner, replaced.group) != 0 &&
        ::fchown(fd, uid_t(-1), replaced.group) != 0) {
        // Neither owner nor group may be given: the mode alone is this user's to set.
    }
    if (::fchmod(fd, replaced.mode & 0777) != 0) {
        // A mode refused leaves the new file with the default one, as a new file would have.
    }
}

// An unnamed file gets its name by a link made through its descriptor in /proc, so this must run
// before Close; a file that already has a temporary name is simply renamed.
int TempFile::NameIn(const Folder& folder, const QByteArray& name) {
    if (!m_named.isEmpty()) {
        if (::renameat(AT_FDCWD, m_named.constData(), Fd(folder.Handle()), name.constData()) != 0)
            return errno;
        // The temporary path is no longer this object's, so the destructor must not unlink it.
        m_named.clear();
        return 0;
    }
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", Fd(m_handle));
    return Result(
        ::linkat(AT_FDCWD, self, Fd(folder.Handle()), name.constData(), AT_SYMLINK_FOLLOW));
}

// Swaps the two names in one step, so neither is missing at any moment; both must exist. A kernel
// or disk without the exchange answers in more than one way, all turned into EOPNOTSUPP so that
// the caller has one code to test.
int Exchange(const Folder& folder, const QByteArray& a, const QByteArray& b) {
    const int dir = Fd(folder.Handle());
    if (::renameat2(dir, a.constData(), dir, b.constData(), RENAME_EXCHANGE) == 0)
        return 0;
    return errno == EINVAL || errno == ENOSYS ? EOPNOTSUPP : errno;
}

int Rename(const Folder& folder, const QByteArray& from, const QByteArray& to) {
    const int dir = Fd(folder.Handle());
    return Result(::renameat(dir, from.constData(), dir, to.constData()));
}

// Unlike Rename, never replaces: if to exists the result is EEXIST.
int Link(const Folder& folder, const QByteArray& from, const QByteArray& to) {
    const int dir = Fd(folder.Handle());
    return Result(::linkat(dir, from.constData(), dir, to.constData(), 0));
}

int Remove(const Folder& folder, const QByteArray& name) {
    return Result(::unlinkat(Fd(folder.Handle()), name.constData(), 0));
}

int FlushFolder(const Folder& folder) {
    return Result(::fsync(Fd(folder.Handle())));
}

int ListNames(const Folder& folder, QList<QByteArray>& names) {
    names.clear();
    // Opened anew rather than duplicated: the listing has its own read position, closedir does not
    // touch the folder's handle, and an O_PATH handle works as well.
    const int fd = ::openat(Fd(folder.Handle()), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        const int err = errno;
        ::close(fd);
        return err;
    }
    while (const dirent* e = ::readdir(d)) {
        const QByteArray name(e->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(d);
    return 0;
}

// Hands over at most 1 MiB at a time, in a buffer that the next read overwrites, so block must use
// or copy the data before returning. An empty file gives no call and 0. After an error the blocks
// already handed over are only the start of the file.
int ReadBlocks(const Folder& folder, const QByteArray& name,
               const std::function<void(const char* data, long long size)>& block) {
    // O_NOFOLLOW refuses a link, and O_NONBLOCK keeps the open from waiting on a pipe that has no
    // writer.
    const int fd = ::openat(Fd(folder.Handle()), name.constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    static constexpr size_t kBlock = 1 << 20;
    QByteArray buffer(qsizetype(kBlock), Qt::Uninitialized);
    int err = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), kBlock);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            err = errno;
        if (n <= 0)
            break;
        block(buffer.constData(), n);
    }
    ::close(fd);
    return err;
}

long long ProcessId() {
    return ::getpid();
}

// Signal 0 only checks; EPERM means that the process exists but belongs to another user. Ids of 0
// and below are excluded because kill takes them as groups of processes.
bool ProcessAlive(long long id) {
    return id > 0 && (::kill(pid_t(id), 0) == 0 || errno == EPERM);
}

void LockFolder(const Folder& folder) {
    while (::flock(Fd(folder.Handle()), LOCK_EX) != 0 && errno == EINTR) {
    }
}

void UnlockFolder(const Folder& folder) {
    ::flock(Fd(folder.Handle()), LOCK_UN);
}

// A process-wide handler, not a signal mask: any thread of the process may be the one that a
// signal sent to the process reaches.
struct HeldTermination::Saved {
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    static constexpr size_t kCount = sizeof(kSignals) / sizeof(kSignals[0]);
    static inline volatile std::sig_atomic_t gArrived = 0;
    // Runs as a signal handler, so it only sets a bit: SIGTERM, at index 1, sets 2. Repeated
    // arrivals of one signal count once.
    static void Note(int signal) {
        for (size_t i = 0; i < kCount; ++i)
            if (kSignals[i] == signal)
                gArrived = gArrived | int(1u << i);
    }
    struct sigaction old[kCount] {};
};

// gArrived is one for the whole process and is cleared here, so two of these objects must not
// overlap. SA_RESTART lets interrupted reads and writes go on by themselves.
HeldTermination::HeldTermination() : m_saved(std::make_unique<Saved>()) {
    Saved::gArrived = 0;
    struct sigaction hold {};
    hold.sa_handler = &Saved::Note;
    sigemptyset(&hold.sa_mask);
    hold.sa_flags = SA_RESTART;
    for (size_t i = 0; i < Saved::kCount; ++i)
        sigaction(Saved::kSignals[i], &hold, &m_saved->old[i]);
}

HeldTermination::~HeldTermination() {
    // All the old handlers return before anything is raised; otherwise raise would only reach Note
    // again and the signal would be lost.
    for (size_t i = 0; i < Saved::kCount; ++i)
        sigaction(Saved::kSignals[i], &m_saved->old[i], nullptr);
    for (size_t i = 0; i < Saved::kCount; ++i)
        if (Saved::gArrived & (1u << i))
            ::raise(Saved::kSignals[i]); // as if it came now, to whatever the process had set up
}

} // namespace rtl::savesys
