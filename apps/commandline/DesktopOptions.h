#pragma once
// veltra-host's command line.
#include "CommandLine.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace hosts {

struct DesktopOptions {
    SessionOptions session;
    bool help = false;
    bool version = false;
    bool check = false;   // load, print the identity and the caption, unload
    bool connect = false; // the connection dialog even when a connection is stored
    QString screenshot;   // save a PNG of the window once shown, then leave
};

// Raises UsageError.
DesktopOptions ParseDesktopOptions(const QStringList& arguments);
QString DesktopUsage();

} // namespace hosts
