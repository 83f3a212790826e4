/*
 * Hands Qt's system locale to the overload that does the loading.
 */
#include "rtl/FormatSettings.h"

namespace rtl {

void LoadFormatSettings() {
    LoadFormatSettings(QLocale::system());
}

} // namespace rtl
