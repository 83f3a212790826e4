#pragma once
// A settings file that says which server gets the person's password: read only when nobody but
// the user (and the system's administrators) can have written it, as ssh treats its configuration.
#include <QByteArray>
#include <QString>
#include <optional>

namespace os {

// The file's bytes, or nothing when it does not exist. Raises rtl::Exception ("<path>: <why>",
// with the fix) when it cannot be read, is no regular file, is larger than maxBytes, or others may
// have written it: on Linux its owner and mode, on Windows its owner and access list.
std::optional<QByteArray> ReadSettingsFile(const QString& path, qint64 maxBytes);

// Leaves the settings file just put in place at path to the user alone, whatever its folder would
// pass on to it: on Linux the mode 0600, on Windows an access list of the user, the administrators
// and the system, inherited from nowhere. Raises rtl::Exception ("<path>: <why>") when it cannot.
void KeepSettingsFileToUser(const QString& path);

} // namespace os
