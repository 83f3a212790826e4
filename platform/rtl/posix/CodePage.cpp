/*
 * Gives 1252 as the code page of files; converting to any page throws, even for 1252.
 */
#include "rtl/CodePage.h"

#include "rtl/Errors.h"

namespace rtl {

unsigned FilesCodePage() {
    return 1252;
}

QByteArray ToCodePage(unsigned codePage, QStringView, long long&) {
    throw Exception(
        QStringLiteral("La página de códigos %1 no está disponible en este sistema").arg(codePage));
}

} // namespace rtl
