/*
 * Writes text to a stdio stream by byte count, so percent signs need no escaping.
 */
#include "ConsoleText.h"

#include <QByteArray>

namespace hosts {

void PrintLine(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace hosts
