/*
 * Finds out what a path names by opening it for its attributes and translating the handle's type
 * into POSIX-style mode, device and inode values. A failed open is returned as an errno value
 * through ErrnoOf.
 */
#include "os/PathKind.h"

#include <QDir>
#include <cerrno>
#include <sys/stat.h>
#include <windows.h>

namespace os {

namespace {

// A malformed name counts as not found, like a missing file or folder; errors not listed become
// EIO.
int ErrnoOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_CANT_RESOLVE_FILENAME:
        return ELOOP;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    default:
        return EIO;
    }
}

} // namespace

PathKind KindOfPath(const QString& absolutePath) {
    // Attributes alone, and a folder opens too: nothing of the file is read.
    const QString native = QDir::toNativeSeparators(absolutePath);
    HANDLE h = CreateFileW(reinterpret_cast<LPCWSTR>(native.utf16()), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return {ErrnoOf(GetLastError()), 0};
    PathKind kind;
    // Only disk handles carry volume and index data; devices and pipes get just a mode, and an
    // unknown type leaves kind as it was constructed.
    switch (GetFileType(h)) {
    case FILE_TYPE_DISK: {
        BY_HANDLE_FILE_INFORMATION info{};
        if (GetFileInformationByHandle(h, &info)) {
            kind.mode = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? _S_IFDIR : _S_IFREG;
            kind.device = info.dwVolumeSerialNumber;
            // The 64-bit index comes in two halves, and the high one is widened before the shift
            // so no bits are lost: high 1 and low 2 give 0x100000002.
            kind.inode =
                (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        }
        break;
    }
    case FILE_TYPE_CHAR:
        kind.mode = _S_IFCHR;
        break;
    case FILE_TYPE_PIPE:
        kind.mode = _S_IFIFO;
        break;
    default:
        break;
    }
    CloseHandle(h);
    return kind;
}

} // namespace os
