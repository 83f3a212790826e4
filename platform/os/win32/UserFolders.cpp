#include "os/UserFolders.h"

#include <QDir>
#include <shlobj.h>
#include <windows.h>

namespace os {

namespace {

// The known folder as the shell has it (the person may have moved it), else the environment's.
QString KnownFolder(REFKNOWNFOLDERID id, const char* variable) {
    PWSTR path = nullptr;
    QString folder;
    if (SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path) == S_OK && path)
        folder = QString::fromWCharArray(path);
    CoTaskMemFree(path);
    if (folder.isEmpty())
        folder = qEnvironmentVariable(variable);
    if (folder.isEmpty() || QDir::isRelativePath(folder))
        folder =
            QDir::homePath() + (id == FOLDERID_RoamingAppData ? QStringLiteral("/AppData/Roaming")
                                                              : QStringLiteral("/AppData/Local"));
    return QDir::fromNativeSeparators(folder);
}

} // namespace

QString SettingsFolder() {
    return KnownFolder(FOLDERID_RoamingAppData, "APPDATA");
}

QString LocalDataFolder() {
    return KnownFolder(FOLDERID_LocalAppData, "LOCALAPPDATA");
}

} // namespace os
