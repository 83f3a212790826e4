#include "os/UserFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace os {

QString SettingsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

namespace {

// An XDG base folder: the variable when it holds an absolute path, else its default in the home.
QString BaseFolder(const char* variable, const char* underHome) {
    QString base = qEnvironmentVariable(variable);
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::home().filePath(QLatin1String(underHome));
    return base;
}

} // namespace

QString LocalDataFolder() {
    return BaseFolder("XDG_DATA_HOME", ".local/share");
}

QString StateFolder() {
    return BaseFolder("XDG_STATE_HOME", ".local/state");
}

} // namespace os
