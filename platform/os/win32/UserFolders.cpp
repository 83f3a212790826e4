#include "os/UserFolders.h"

#include <QDir>
#include <shlobj.h>
#include <windows.h>

namespace os {

namespace {

// The folder that the environment names, as the Linux build honours XDG_CONFIG_HOME and
// XDG_DATA_HOME; else the known folder as the shell has it (the person may have moved it).
QString KnownFolder(REFKNOWNFOLDERID id, const char* variable, const char* underHome) {
    QString folder = qEnvironmentVariable(variable);
    if (folder.isEmpty() || QDir::isRelativePath(folder)) {
        folder.clear();
        PWSTR path = nullptr;
        if (SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path) == S_OK && path)
            folder = QString::fromWCharArray(path);
        CoTaskMemFree(path);
    }
    if (folder.isEmpty() || QDir::isRelativePath(folder))
        folder = QDir::home().filePath(QString::fromLatin1(underHome));
    return QDir::fromNativeSeparators(folder);
}

} // namespace

QString SettingsFolder() {
    return KnownFolder(FOLDERID_RoamingAppData, "APPDATA", "AppData/Roaming");
}

QString LocalDataFolder() {
    return KnownFolder(FOLDERID_LocalAppData, "LOCALAPPDATA", "AppData/Local");
}

// Windows keeps no state folder apart from the local one.
QString StateFolder() {
    return LocalDataFolder();
}

const FoldersInHelp& FolderNamesForHelp() {
    static const FoldersInHelp names{
        QStringLiteral("%APPDATA%\\veltra\\conexion.ini"),
        QStringLiteral("%LOCALAPPDATA%\\veltra\\historial.sqlite"), QStringLiteral("pgpass.conf"),
        QStringLiteral("%APPDATA%\\postgresql\\pgpass.conf"),
        QStringLiteral(
            "  APPDATA               la carpeta de veltra\\conexion.ini y de\n"
            "                        postgresql\\pgpass.conf, el archivo de contraseñas\n"
            "                        de libpq\n"
            "  LOCALAPPDATA          la carpeta de veltra\\historial.sqlite\n")};
    return names;
}

// libpq's own choice on Windows: the roaming application data folder.
QString LibpqPasswordFile() {
    const QString settings = SettingsFolder();
    return settings.isEmpty() ? QString() : settings + QStringLiteral("/postgresql/pgpass.conf");
}

} // namespace os
