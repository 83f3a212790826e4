#pragma once
// The user's own folders, where the hosts keep what they remember between runs.
#include <QString>

namespace os {

// The user's settings, which follow the user from machine to machine where the system does so:
// $XDG_CONFIG_HOME (~/.config) on Linux, %APPDATA% on Windows.
QString SettingsFolder();

// The user's data that stays on this machine (the run history): $XDG_DATA_HOME (~/.local/share)
// on Linux, %LOCALAPPDATA% on Windows.
QString LocalDataFolder();

} // namespace os
