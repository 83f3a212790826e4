#include "rtl/FormatSettings.h"

#include <windows.h>

namespace rtl {

namespace {

QString UserLocaleInfo(LCTYPE item) {
    wchar_t value[128];
    const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, item, value, int(std::size(value)));
    return n > 1 ? QString::fromWCharArray(value, n - 1) : QString();
}

} // namespace

void LoadFormatSettings() {
    // The person's own choices in the regional settings, which may differ from their language's
    // defaults; the short date form uses the letters that Qt's do (d, M, y), and the time form's
    // first separator is the time separator.
    LoadFormatSettings(UserLocaleInfo(LOCALE_SSHORTDATE), UserLocaleInfo(LOCALE_SSHORTTIME),
                       UserLocaleInfo(LOCALE_SDECIMAL));
}

} // namespace rtl
