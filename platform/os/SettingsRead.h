#pragma once
// What both systems' forms of ReadSettingsFile share, once their checks of the file have passed:
// the read in chunks that stops at the size limit, also when the file grows while it is read.
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace os::settings {

// Reads at most `room` bytes into `into` and gives how many (0 at the end of the file); raises
// the form's own exception when the system refuses.
using ReadSome = std::function<qint64(char* into, qint64 room)>;

// The file's bytes, or nothing when it holds more than maxBytes: `size` is what the system says
// it holds (-1 when it does not say), and the limit holds while it is read.
std::optional<QByteArray> ReadAtMost(qint64 size, qint64 maxBytes, const ReadSome& read);

// Why a file over the limit is refused; why a read failed, with the system's error number.
QString TooLargeText(qint64 maxBytes);
QString ReadFailedText(qint64 systemError);

} // namespace os::settings
