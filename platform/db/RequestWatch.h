#pragma once
// A long request to the database (the summary read before the save dialog, the preview's count)
// holds the one thread: the backends call KeepReading() while it runs, and a watcher installed
// for the request's time shows the wait and lets the person stop it. A request stopped so fails
// with ERequestStopped, which says that nothing was written.
#include "rtl/Errors.h"

#include <functional>

namespace db {

// Called about every 100 ms while a request runs; returns false to stop it.
using RequestWatcher = std::function<bool()>;

// Installs a watcher for its life, the one before it back at its end.
class RequestWatchScope {
public:
    explicit RequestWatchScope(RequestWatcher watcher);
    ~RequestWatchScope();
    RequestWatchScope(const RequestWatchScope&) = delete;
    RequestWatchScope& operator=(const RequestWatchScope&) = delete;

private:
    RequestWatcher m_previous;
    bool m_previousStopped;
};

// For the backends, as often as they like (the watcher is asked at most every 100 ms): false
// once the watcher said stop.
bool KeepReading();
// The watcher has said stop during this scope.
bool ReadingStopped();

class ERequestStopped : public rtl::Exception {
public:
    ERequestStopped();
};

} // namespace db
