#include "os/TemporaryFile.h"

#include <QDir>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace os {

// A file in the temporary folder (%TEMP%) that the system deletes when its one handle closes,
// also when the process is ended; opened without sharing, so no other program reads it meanwhile.
std::FILE* UnnamedTemporaryFile() {
    const QString folder = QDir::toNativeSeparators(QDir::tempPath());
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name =
            folder + QStringLiteral("\\nmirbto-%1.tmp")
                         .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
        HANDLE h = CreateFileW(
            reinterpret_cast<LPCWSTR>(name.utf16()), GENERIC_READ | GENERIC_WRITE | DELETE, 0,
            nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS)
                continue;
            errno = error == ERROR_ACCESS_DENIED                                  ? EACCES
                    : error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? ENOSPC
                    : error == ERROR_PATH_NOT_FOUND                               ? ENOENT
                                                                                  : EIO;
            return nullptr;
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
        if (fd < 0) {
            CloseHandle(h);
            return nullptr;
        }
        std::FILE* file = _fdopen(fd, "w+b");
        if (!file)
            _close(fd);
        return file;
    }
    errno = EEXIST;
    return nullptr;
}

} // namespace os
