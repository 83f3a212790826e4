#include "vcl/DesktopFonts.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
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
    // Text at its drawn widths: hinted across, each letter's advance is rounded to whole pixels,
    // which at the dialogs' 11 pixels makes a line some 5% wider than the fixed layouts hold.
    QFont font = QGuiApplication::font();
    font.setHintingPreference(QFont::PreferVerticalHinting);
    QGuiApplication::setFont(font);
}

} // namespace vcl
