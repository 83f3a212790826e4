#pragma once
// The user's own folders, where the hosts keep what they remember between runs.
#include <QString>

namespace os {

// The user's settings, which follow the user from machine to machine where the system does so:
// $XDG_CONFIG_HOME (~/.config) on Linux, %APPDATA% (else the shell's Roaming folder) on Windows.
QString SettingsFolder();

// The user's data that stays on this machine (where earlier versions kept the run history):
// $XDG_DATA_HOME (~/.local/share) on Linux, %LOCALAPPDATA% (else the shell's Local folder) on
// Windows.
QString LocalDataFolder();

// The user's state that stays on this machine (the run history): $XDG_STATE_HOME (~/.local/state)
// on Linux; on Windows the same folder as LocalDataFolder.
QString StateFolder();

// These places as the programs' help names them, in the words of this system's users.
struct FoldersInHelp {
    QString settingsFile; // the stored connection, veltra/conexion.ini
    QString historyFile;  // the run history, veltra/historial.sqlite
    QString passwordFile; // libpq's password file, as a line of the help names it
    QString passwordPath; // the same, whole, for a message
    // The "Entorno:" lines of the variables that move those folders, each ending in a line break.
    QString variables;
};
const FoldersInHelp& FolderNamesForHelp();

// Where libpq looks for its password file when PGPASSFILE does not say: ~/.pgpass on Linux,
// %APPDATA%\postgresql\pgpass.conf on Windows; empty when there is no such folder.
QString LibpqPasswordFile();

} // namespace os
