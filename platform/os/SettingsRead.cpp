/*
 * Reads a file in chunks through the caller's function up to a size limit, and words the refusals.
 */
#include "os/SettingsRead.h"

namespace os::settings {

std::optional<QByteArray> ReadAtMost(qint64 size, qint64 maxBytes, const ReadSome& read) {
    // An unknown size of -1 passes here, leaving the limit to the loop.
    if (size > maxBytes)
        return std::nullopt;
    QByteArray bytes;
    char buffer[8192];
    for (;;) {
        const qint64 n = read(buffer, sizeof buffer);
        if (n == 0)
            return bytes;
        bytes.append(buffer, n);
        // The file may grow while it is read.
        if (bytes.size() > maxBytes)
            return std::nullopt;
    }
}

QString TooLargeText(qint64 maxBytes) {
    // Whole KiB, rounded down: 1536 bytes shows as 1.
    return QStringLiteral("pasa de %1 KiB: no es una conexión guardada").arg(maxBytes / 1024);
}

QString ReadFailedText(qint64 systemError) {
    return QStringLiteral("no se pudo leer (error %1 del sistema)").arg(systemError);
}

} // namespace os::settings
