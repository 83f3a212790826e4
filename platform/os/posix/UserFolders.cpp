/*
 * Works out the user's configuration, data and state folders, libpq's password file and the names
 * that the help text shows for them. BaseFolder serves the data and state folders, while Qt finds
 * the configuration folder.
 */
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
    // A relative value is ignored like an unset one: XDG_DATA_HOME=data still gives
    // ~/.local/share.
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

const FoldersInHelp& FolderNamesForHelp() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const FoldersInHelp names{
        QStringLiteral("~/.config/veltra/conexion.ini"),
        QStringLiteral("$XDG_STATE_HOME/veltra/historial.sqlite"), QStringLiteral("~/.pgpass"),
        QStringLiteral("~/.pgpass"),
        QStringLiteral(
            "  XDG_CONFIG_HOME       la carpeta de veltra/conexion.ini (~/.config)\n"
            "  XDG_STATE_HOME        la carpeta de veltra/historial.sqlite (~/.local/state);\n"
            "                        el de $XDG_DATA_HOME/veltra de versiones anteriores se\n"
            "                        pasa allí una vez\n")};
    return names;
}

QString LibpqPasswordFile() {
    // Without HOME the result is empty rather than "/.pgpass" in the root folder.
    const QByteArray home = qgetenv("HOME");
    return home.isEmpty() ? QString() : QString::fromLocal8Bit(home) + QStringLiteral("/.pgpass");
}

} // namespace os
