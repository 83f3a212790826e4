#include "appserver/WatchedOpen.h"

namespace appserver {

// SQLite's Windows file layer opens through CreateFileW, which does not wait for a writer on a
// pipe, and the check has refused anything but a regular file: there is nothing to watch.
WatchedOpen::WatchedOpen(const QByteArray&, const os::PathKind&) {}

WatchedOpen::~WatchedOpen() = default;

unsigned WatchedOpen::Swapped() const {
    return 0;
}

} // namespace appserver
