/*
 * Links, compares, classifies and flushes files through the Win32 API while keeping byte-string
 * paths and errno results at its interface. Wide turns each path into UTF-16 for the system, and
 * ErrnoOf turns the system's error back into an errno value.
 */
#include "os/FileNames.h"

#include <QFile>
#include <cerrno>
#include <string>
#include <windows.h>

namespace os {
namespace {

std::wstring Wide(const QByteArray& path) {
    return QFile::decodeName(path).toStdWString();
}

// Several system errors share one errno value, and any not listed becomes EIO, so callers can tell
// apart only the cases named here.
int ErrnoOf(DWORD error) {
    switch (error) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return EEXIST;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_DISK_FULL:
        return ENOSPC;
    default:
        return EIO;
    }
}

bool IdOf(const QByteArray& path, BY_HANDLE_FILE_INFORMATION& info) {
    // FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder; full sharing keeps the look from
    // disturbing other users of the file.
    const HANDLE h = CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const bool ok = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    return ok;
}

} // namespace

int LinkNew(const QByteArray& from, const QByteArray& to) {
    // CreateHardLinkW takes the new name first, the reverse of link(), and fails if that name
    // exists.
    return CreateHardLinkW(Wide(to).c_str(), Wide(from).c_str(), nullptr) ? 0
                                                                          : ErrnoOf(GetLastError());
}

bool SameFile(const QByteArray& a, const QByteArray& b) {
    BY_HANDLE_FILE_INFORMATION x{}, y{};
    // A file index is unique only within its volume, so the serial number has to match too.
    return IdOf(a, x) && IdOf(b, y) && x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
           x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
}

bool IsRegularFile(const QByteArray& path) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    // The failure value has all its bits set, so it is ruled out before the flags are tested. A
    // symbolic link is a reparse point and does not count as regular.
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

int SyncFile(const QByteArray& path) {
    // FlushFileBuffers needs a handle with write access, although nothing is written.
    const HANDLE h =
        CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return ErrnoOf(GetLastError());
    const int result = FlushFileBuffers(h) ? 0 : ErrnoOf(GetLastError());
    CloseHandle(h);
    return result;
}

} // namespace os
