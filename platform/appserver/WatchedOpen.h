#pragma once
// SQLite opens the file by its name again after the check looked at it: a name swapped in between
// (a pipe, in a folder where someone may rename entries) would hang that open, or hand the engine
// another file than the one checked. While a WatchedOpen lives, the engine's open of that name is
// compared with the file the check saw.
#include "os/PathKind.h"

#include <QByteArray>

namespace appserver {

class WatchedOpen {
public:
    WatchedOpen(const QByteArray& path, const os::PathKind& checked);
    ~WatchedOpen();
    WatchedOpen(const WatchedOpen&) = delete;
    WatchedOpen& operator=(const WatchedOpen&) = delete;
    // What was found in the checked file's place (stat's file type bits), 0 when it is the same
    // file.
    unsigned Swapped() const;
};

} // namespace appserver
