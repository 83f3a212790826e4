#include "vcl/DesktopFonts.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <windows.h>

namespace vcl {

namespace {

// The folder of the library this code is in, whichever program loaded it.
QString LibraryFolder() {
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&LibraryFolder), &self))
        return QString();
    wchar_t name[32768];
    const DWORD n = GetModuleFileNameW(self, name, DWORD(std::size(name)));
    if (n == 0 || n >= std::size(name))
        return QString();
    return QFileInfo(QString::fromWCharArray(name, int(n))).absolutePath();
}

} // namespace

void ProvideDesktopFonts() {
    const QDir fonts(LibraryFolder() + QStringLiteral("/fonts"));
    for (const QString& file : fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(file));
}

} // namespace vcl
