#include "rtl/CodePage.h"

#include "rtl/Errors.h"

#include <windows.h>

namespace rtl {

namespace {

// The pages whose converter takes neither a default character nor flags (the UTF forms, the
// stateful ISO-2022 and the symbol page).
bool PlainConversion(unsigned codePage) {
    return codePage == CP_UTF7 || codePage == CP_UTF8 || codePage == 42 ||
           (codePage >= 50220 && codePage <= 50229) || codePage == 52936 || codePage == 54936 ||
           (codePage >= 57002 && codePage <= 57011);
}

// Converts text; usedDefault says whether some character had no letter (only where asked).
QByteArray Convert(unsigned codePage, QStringView text, BOOL* usedDefault) {
    if (text.isEmpty())
        return QByteArray();
    const bool plain = PlainConversion(codePage);
    const DWORD flags = plain ? 0 : WC_NO_BEST_FIT_CHARS;
    const char* fallback = plain ? nullptr : "?";
    BOOL* used = plain ? nullptr : usedDefault;
    const auto* wide = reinterpret_cast<LPCWCH>(text.utf16());
    const int n =
        WideCharToMultiByte(codePage, flags, wide, int(text.size()), nullptr, 0, fallback, used);
    if (n <= 0)
        throw Exception(QStringLiteral("No se pudo convertir el texto a la página de códigos %1 "
                                       "(error %2 del sistema)")
                            .arg(codePage)
                            .arg(GetLastError()));
    QByteArray out(n, Qt::Uninitialized);
    WideCharToMultiByte(codePage, flags, wide, int(text.size()), out.data(), n, fallback, used);
    return out;
}

} // namespace

unsigned FilesCodePage() {
    return GetACP();
}

QByteArray ToCodePage(unsigned codePage, QStringView text, long long& replaced) {
    replaced = 0;
    BOOL usedDefault = FALSE;
    QByteArray out = Convert(codePage, text, &usedDefault);
    if (!usedDefault)
        return out;
    // Some character had no letter: count them one by one, a pair of surrogates as one.
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len =
            QChar::isHighSurrogate(text[i].unicode()) && i + 1 < text.size() ? 2 : 1;
        BOOL one = FALSE;
        Convert(codePage, text.mid(i, len), &one);
        replaced += one ? 1 : 0;
        i += len;
    }
    return out;
}

} // namespace rtl
