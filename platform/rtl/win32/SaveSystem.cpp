// The Windows form of the saves' system calls. Windows has no calls relative to an opened folder:
// a folder is opened without delete sharing, which keeps it (and so its path) from being renamed
// or removed while a save holds it, and its names are reached through its final path. The hidden
// temporary file is flushed with FlushFileBuffers and put in place by ReplaceFileW (which also
// keeps the replaced file's access list and the old bytes under a second name) or MoveFileExW
// with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH. A file is known by its volume serial and
// file index; a symbolic link or junction is a link.
#include "rtl/SaveSystem.h"

#include "rtl/SystemErrors.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <vector>
#include <windows.h>

namespace rtl::savesys {
namespace {

// What a Folder's handle stands for.
struct WinFolder {
    HANDLE handle = INVALID_HANDLE_VALUE;
    QString path; // native, without a trailing separator but for a drive's root
};

WinFolder* Of(const Folder& folder) {
    return reinterpret_cast<WinFolder*>(folder.Handle());
}

void Free(std::intptr_t handle) {
    if (handle == -1)
        return;
    auto* f = reinterpret_cast<WinFolder*>(handle);
    if (f->handle != INVALID_HANDLE_VALUE)
        CloseHandle(f->handle);
    delete f;
}

std::wstring Wide(const QString& s) {
    return s.toStdWString();
}

// The nearest errno value of a Windows error, for SystemErrorText.
int ErrnoOf(DWORD error) {
    switch (error) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return kOpenInAnotherProgram;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
        return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_CANT_RESOLVE_FILENAME:
        return ELOOP;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
        return EOPNOTSUPP;
    default:
        return EIO;
    }
}

int LastError() {
    return ErrnoOf(GetLastError());
}

int Result(BOOL ok) {
    return ok ? 0 : LastError();
}

// The path of a name in the folder.
QString In(const Folder& folder, const QByteArray& name) {
    const QString& dir = Of(folder)->path;
    const QString n = QDir::toNativeSeparators(QFile::decodeName(name));
    return dir.endsWith(u'\\') ? dir + n : dir + u'\\' + n;
}

// "\\?\C:\x" and "\\?\UNC\server\share" as the rest of Windows writes them.
QString WithoutLongPrefix(QString path) {
    if (path.startsWith(QStringLiteral("\\\\?\\UNC\\")))
        return QStringLiteral("\\\\") + path.mid(8);
    if (path.startsWith(QStringLiteral("\\\\?\\")))
        return path.mid(4);
    return path;
}

QString FinalPath(HANDLE h) {
    std::vector<wchar_t> buffer(1024);
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(h, buffer.data(), DWORD(buffer.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0)
            return QString();
        if (n < buffer.size())
            return WithoutLongPrefix(QString::fromWCharArray(buffer.data(), int(n)));
        buffer.resize(n + 1);
    }
}

bool IsAbsolute(const QString& p) {
    return (p.size() >= 2 && p[1] == u':') || p.startsWith(u'\\') || p.startsWith(u'/');
}

// Attributes only: no share mode of another program stands in the way of such an open.
HANDLE OpenForInfo(const QString& path, bool followLinks) {
    return CreateFileW(
        Wide(path).c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
}

FileId IdOf(const BY_HANDLE_FILE_INFORMATION& info) {
    return {std::uint64_t(info.dwVolumeSerialNumber),
            (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// A name links elsewhere when it is a symbolic link or a junction; other reparse points (cloud
// placeholders, deduplicated files) are the files themselves.
bool IsLinkTag(DWORD tag) {
    return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT;
}

void SetHidden(const QString& path, bool hidden) {
    const std::wstring w = Wide(path);
    const DWORD attributes = GetFileAttributesW(w.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    const DWORD wanted =
        hidden ? attributes | FILE_ATTRIBUTE_HIDDEN : attributes & ~DWORD(FILE_ATTRIBUTE_HIDDEN);
    if (wanted != attributes)
        SetFileAttributesW(w.c_str(), wanted ? wanted : FILE_ATTRIBUTE_NORMAL);
}

// Whether another program holds the existing file open without letting it be replaced: asked
// before a replace, so that the commit stops before anything moves and the message can say so.
int HeldElsewhere(const QString& path) {
    HANDLE h = CreateFileW(
        Wide(path).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return 0;
    }
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? 0 : ErrnoOf(error);
}

int Move(const QString& from, const QString& to, bool replace) {
    DWORD flags = MOVEFILE_WRITE_THROUGH;
    if (replace) {
        if (const int held = HeldElsewhere(to); held == kOpenInAnotherProgram)
            return held;
        flags |= MOVEFILE_REPLACE_EXISTING;
    }
    return Result(MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), flags));
}

QString FreeName(const Folder& folder, const char* kind) {
    for (;;) {
        const QByteArray name = NewTempName(kind);
        const QString path = In(folder, name);
        if (GetFileAttributesW(Wide(path).c_str()) == INVALID_FILE_ATTRIBUTES &&
            GetLastError() == ERROR_FILE_NOT_FOUND)
            return path;
    }
}

} // namespace

Folder& Folder::operator=(Folder&& o) noexcept {
    if (this != &o) {
        Free(m_handle);
        m_handle = o.m_handle;
        o.m_handle = -1;
    }
    return *this;
}

Folder::~Folder() {
    Free(m_handle);
}

int OpenFolder(const Folder* at, const QByteArray& path, Folder& out, bool noFollow) {
    QString p = QDir::toNativeSeparators(QFile::decodeName(path));
    if (p.isEmpty())
        p = at ? Of(*at)->path : QDir::toNativeSeparators(QDir::currentPath());
    else if (!IsAbsolute(p))
        p = (at ? Of(*at)->path : QDir::toNativeSeparators(QDir::currentPath())) + u'\\' + p;
    if (p.size() == 2 && p[1] == u':')
        p += u'\\'; // "C:" alone is the drive's current folder, not its root
    // Without delete sharing: nobody renames or removes the folder while the save holds it.
    HANDLE h = CreateFileW(
        Wide(p).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | (noFollow ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return LastError();
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info) ||
        !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        const int err = info.dwFileAttributes ? ENOTDIR : LastError();
        CloseHandle(h);
        return err ? err : ENOTDIR;
    }
    auto* f = new WinFolder;
    f->handle = h;
    const QString final = FinalPath(h);
    f->path = final.isEmpty() ? p : final;
    while (f->path.size() > 3 && f->path.endsWith(u'\\'))
        f->path.chop(1);
    out = Folder(reinterpret_cast<std::intptr_t>(f));
    return 0;
}

int StatFolder(const Folder& folder, FolderInfo& info) {
    BY_HANDLE_FILE_INFORMATION got{};
    if (!GetFileInformationByHandle(Of(folder)->handle, &got))
        return LastError();
    info.id = IdOf(got);
    info.owner = 0;
    // Windows has no sticky folders: an access list says who may replace what.
    info.sharedSticky = false;
    return 0;
}

int StatEntry(const Folder& folder, const QByteArray& name, Entry& entry) {
    HANDLE h = OpenForInfo(In(folder, name), false);
    if (h == INVALID_HANDLE_VALUE)
        return LastError();
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_ATTRIBUTE_TAG_INFO tag{};
    const bool ok = GetFileInformationByHandle(h, &info);
    const DWORD type = GetFileType(h);
    if (ok && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag);
    const int err = ok ? 0 : LastError();
    CloseHandle(h);
    if (err)
        return err;
    Entry e;
    e.id = IdOf(info);
    const bool link =
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsLinkTag(tag.ReparseTag);
    if (link) {
        e.kind = Kind::Link;
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        e.kind = Kind::Folder;
        e.mode = _S_IFDIR;
    } else if (type == FILE_TYPE_DISK) {
        e.kind = Kind::Regular;
        e.mode = _S_IFREG | 0666;
    } else {
        e.kind = Kind::Other;
        e.mode = type == FILE_TYPE_PIPE ? _S_IFIFO : _S_IFCHR;
    }
    e.size = (long long)((std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    entry = e;
    return 0;
}

int StatPath(const QByteArray& path, FileId& id) {
    HANDLE h = OpenForInfo(QDir::toNativeSeparators(QFile::decodeName(path)), true);
    if (h == INVALID_HANDLE_VALUE)
        return LastError();
    BY_HANDLE_FILE_INFORMATION info{};
    const int err = Result(GetFileInformationByHandle(h, &info));
    CloseHandle(h);
    if (!err)
        id = IdOf(info);
    return err;
}

int ReadLink(const Folder& folder, const QByteArray& name, QByteArray& target) {
    // Where the link ends up, every link of the way followed at once: the save then writes to
    // that file's folder and name. A link to nothing cannot be followed here.
    target.clear();
    HANDLE h = OpenForInfo(In(folder, name), true);
    if (h == INVALID_HANDLE_VALUE)
        return LastError();
    const QString final = FinalPath(h);
    const int err = final.isEmpty() ? LastError() : 0;
    CloseHandle(h);
    if (err)
        return err ? err : ENOENT;
    target = QFile::encodeName(QDir::fromNativeSeparators(final));
    return 0;
}

bool MayWrite(const Folder& folder, const QByteArray& name) {
    const QString path = In(folder, name);
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return false;
    HANDLE h = CreateFileW(Wide(path).c_str(), FILE_WRITE_DATA,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return true;
    }
    return GetLastError() != ERROR_ACCESS_DENIED;
}

unsigned CurrentUser() {
    return 0; // owners do not enter Windows' rules here: no sticky folders
}

QString UserName(unsigned user) {
    return QString::number(user);
}

QByteArray TempName(const Folder& folder, const char* kind) {
    const QString path = FreeName(folder, kind);
    return QFile::encodeName(path.mid(path.lastIndexOf(u'\\') + 1));
}

TempFile::~TempFile() {
    if (m_handle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(m_handle));
    m_handle = -1;
    // A file made by CreateBeside was marked for deletion at its close; where the disk could not
    // mark it, it goes by name.
    if (!m_named.isEmpty())
        DeleteFileW(Wide(QFile::decodeName(m_named)).c_str());
    m_named.clear();
}

int TempFile::Create(const Folder& folder, const QByteArray& name, TempFile& out) {
    HANDLE h = CreateFileW(Wide(In(folder, name)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return LastError();
    out = TempFile();
    out.m_handle = reinterpret_cast<std::intptr_t>(h);
    return 0;
}

int TempFile::CreateBeside(const QByteArray& folderPath, TempFile& out) {
    out = TempFile();
    const QString folder = QDir::toNativeSeparators(QFile::decodeName(folderPath));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = folder + (folder.endsWith(u'\\') ? QString() : QStringLiteral("\\")) +
                             QString::fromLatin1(NewTempName("lineas"));
        // DELETE access, for the name it gets at the commit; no sharing while it is written.
        HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS)
                continue;
            return LastError();
        }
        // Marked for deletion at once: however the process ends, even killed, the system
        // removes it when its handle goes, until the commit takes the mark away.
        FILE_DISPOSITION_INFO dispose{TRUE};
        const bool marked =
            SetFileInformationByHandle(h, FileDispositionInfo, &dispose, sizeof dispose);
        out.m_handle = reinterpret_cast<std::intptr_t>(h);
        if (!marked)
            out.m_named = QFile::encodeName(path); // removed by name at the end instead
        return 0;
    }
    return EEXIST;
}

int TempFile::Write(const char* data, long long size) {
    const HANDLE h = reinterpret_cast<HANDLE>(m_handle);
    while (size > 0) {
        const DWORD chunk = DWORD(std::min<long long>(size, 1 << 30));
        DWORD written = 0;
        if (!WriteFile(h, data, chunk, &written, nullptr))
            return LastError();
        if (written == 0)
            return ENOSPC;
        data += written;
        size -= written;
    }
    return 0;
}

int TempFile::Flush() {
    return Result(FlushFileBuffers(reinterpret_cast<HANDLE>(m_handle)));
}

int TempFile::Close() {
    const HANDLE h = reinterpret_cast<HANDLE>(m_handle);
    m_handle = -1;
    return Result(CloseHandle(h));
}

void TempFile::TakeOwnerAndMode(const Entry&) {
    // ReplaceFileW gives the new file the replaced one's access list and attributes itself.
}

int TempFile::NameIn(const Folder& folder, const QByteArray& name) {
    const HANDLE h = reinterpret_cast<HANDLE>(m_handle);
    FILE_DISPOSITION_INFO keep{FALSE};
    if (m_named.isEmpty() &&
        !SetFileInformationByHandle(h, FileDispositionInfo, &keep, sizeof keep))
        return LastError();
    const std::wstring to = Wide(In(folder, name));
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + to.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = DWORD(to.size() * sizeof(wchar_t));
    std::copy(to.begin(), to.end(), rename->FileName);
    if (!SetFileInformationByHandle(h, FileRenameInfo, rename, DWORD(buffer.size()))) {
        const int err = LastError();
        if (m_named.isEmpty()) {
            FILE_DISPOSITION_INFO dispose{TRUE};
            SetFileInformationByHandle(h, FileDispositionInfo, &dispose, sizeof dispose);
        }
        return err;
    }
    m_named.clear();
    // Closed now: a file open here, unshared, could not be put in place.
    return Close();
}

int Exchange(const Folder& folder, const QByteArray& a, const QByteArray& b) {
    const QString from = In(folder, a), to = In(folder, b);
    if (const int held = HeldElsewhere(to); held == kOpenInAnotherProgram)
        return held;
    // ReplaceFileW puts a in b's place and keeps b's old bytes under a third name, which then
    // takes a's: the two have changed places, and b always names a whole file.
    const QString old = FreeName(folder, "old");
    SetHidden(from, false);
    if (!ReplaceFileW(Wide(to).c_str(), Wide(from).c_str(), Wide(old).c_str(),
                      REPLACEFILE_WRITE_THROUGH | REPLACEFILE_IGNORE_MERGE_ERRORS |
                          REPLACEFILE_IGNORE_ACL_ERRORS,
                      nullptr, nullptr)) {
        const DWORD error = GetLastError();
        // Moved aside but the new one not in: the old one goes back.
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
            MoveFileExW(Wide(old).c_str(), Wide(to).c_str(), MOVEFILE_WRITE_THROUGH);
        SetHidden(from, true);
        return error == ERROR_UNABLE_TO_MOVE_REPLACEMENT ||
                       error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 ||
                       error == ERROR_UNABLE_TO_REMOVE_REPLACED
                   ? (HeldElsewhere(to) == kOpenInAnotherProgram ? kOpenInAnotherProgram : EACCES)
                   : ErrnoOf(error);
    }
    if (const int err = Move(old, from, false))
        return err;
    SetHidden(from, true);
    return 0;
}

int Rename(const Folder& folder, const QByteArray& from, const QByteArray& to) {
    const QString source = In(folder, from), target = In(folder, to);
    SetHidden(source, false);
    const int err = Move(source, target, true);
    if (err)
        SetHidden(source, true);
    return err;
}

int Link(const Folder& folder, const QByteArray& from, const QByteArray& to) {
    return Result(
        CreateHardLinkW(Wide(In(folder, to)).c_str(), Wide(In(folder, from)).c_str(), nullptr));
}

int Remove(const Folder& folder, const QByteArray& name) {
    return Result(DeleteFileW(Wide(In(folder, name)).c_str()));
}

int FlushFolder(const Folder&) {
    return 0; // NTFS makes a rename durable in its own log; a folder has no buffers to flush
}

int ListNames(const Folder& folder, QList<QByteArray>& names) {
    names.clear();
    WIN32_FIND_DATAW found{};
    const HANDLE h = FindFirstFileW(Wide(In(folder, "*")).c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : LastError();
    do {
        const QString name = QString::fromWCharArray(found.cFileName);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names << QFile::encodeName(name);
    } while (FindNextFileW(h, &found));
    const DWORD error = GetLastError();
    FindClose(h);
    return error == ERROR_NO_MORE_FILES ? 0 : ErrnoOf(error);
}

int ReadBlocks(const Folder& folder, const QByteArray& name,
               const std::function<void(const char* data, long long size)>& block) {
    const HANDLE h = CreateFileW(Wide(In(folder, name)).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return LastError();
    std::vector<char> buffer(1 << 16);
    int result = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(h, buffer.data(), DWORD(buffer.size()), &got, nullptr)) {
            result = LastError();
            break;
        }
        if (got == 0)
            break;
        block(buffer.data(), got);
    }
    CloseHandle(h);
    return result;
}

long long ProcessId() {
    return (long long)GetCurrentProcessId();
}

bool ProcessAlive(long long id) {
    const HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(id));
    if (!h)
        return GetLastError() == ERROR_ACCESS_DENIED; // another user's process runs
    const bool running = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    CloseHandle(h);
    return running;
}

namespace {

// One named mutex per folder, known by the folder's identity, for every process of the machine
// (of the session where the system keeps global names from this user).
std::vector<std::pair<std::intptr_t, HANDLE>>& HeldLocks() {
    static std::vector<std::pair<std::intptr_t, HANDLE>> locks;
    return locks;
}

} // namespace

void LockFolder(const Folder& folder) {
    FolderInfo info;
    if (StatFolder(folder, info) != 0)
        return;
    const QString id = QStringLiteral("nmirbto-guardar-%1-%2")
                           .arg(info.id.device, 0, 16)
                           .arg(info.id.inode, 0, 16);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, Wide(QStringLiteral("Global\\") + id).c_str());
    if (!mutex)
        mutex = CreateMutexW(nullptr, FALSE, Wide(QStringLiteral("Local\\") + id).c_str());
    if (!mutex)
        return;
    // Abandoned by a process that ended mid-save: held now all the same.
    WaitForSingleObject(mutex, INFINITE);
    HeldLocks().emplace_back(folder.Handle(), mutex);
}

void UnlockFolder(const Folder& folder) {
    auto& locks = HeldLocks();
    for (auto it = locks.begin(); it != locks.end(); ++it) {
        if (it->first == folder.Handle()) {
            ReleaseMutex(it->second);
            CloseHandle(it->second);
            locks.erase(it);
            return;
        }
    }
}

// Ctrl+C, Ctrl+Break, closing the console, logging off and shutting down reach a handler on a
// thread of its own, installed when the library is loaded. It ends the process as a signal ends it
// on Linux: at once, with the system's status for an interrupt (STATUS_CONTROL_C_EXIT), never as a
// success; while a commit holds termination, once the commit is done. A lines file not yet put in
// place goes with the process (it is marked for deletion).
namespace {

struct Stopping {
    static inline std::atomic<int> gHolds{0};
    static HANDLE Released() {
        static const HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
        return event;
    }
    static BOOL WINAPI Stop(DWORD event) {
        switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            break;
        default:
            return FALSE;
        }
        if (gHolds.load() > 0)
            WaitForSingleObject(Released(), INFINITE);
        TerminateProcess(GetCurrentProcess(), DWORD(STATUS_CONTROL_C_EXIT));
        return TRUE;
    }
};

const bool gStopHandlerInstalled = [] {
    Stopping::Released();
    return SetConsoleCtrlHandler(&Stopping::Stop, TRUE) != 0;
}();

} // namespace

struct HeldTermination::Saved {};

HeldTermination::HeldTermination() : m_saved(std::make_unique<Saved>()) {
    if (Stopping::gHolds.fetch_add(1) == 0)
        ResetEvent(Stopping::Released());
}

HeldTermination::~HeldTermination() {
    if (Stopping::gHolds.fetch_sub(1) == 1)
        SetEvent(Stopping::Released());
}

} // namespace rtl::savesys
