/*
 * Lets a long database read be stopped by a watcher polled from inside it. One static record holds
 * the current watcher, its stop flag and the next time to ask; a scope swaps its own values in and
 * puts the earlier ones back. Nothing locks that record.
 */
#include "db/RequestWatch.h"

#include <chrono>

namespace db {

namespace {

struct Watch {
    RequestWatcher watcher;
    bool stopped = false;
    std::chrono::steady_clock::time_point next{};
};

Watch& Current() {
    static Watch watch;
    return watch;
}

constexpr auto kEvery = std::chrono::milliseconds(100);

} // namespace

RequestWatchScope::RequestWatchScope(RequestWatcher watcher)
    : m_previous(std::move(Current().watcher)), m_previousStopped(Current().stopped) {
    Watch& w = Current();
    w.watcher = std::move(watcher);
    w.stopped = false;
    w.next = std::chrono::steady_clock::now() + kEvery;
}

RequestWatchScope::~RequestWatchScope() {
    Watch& w = Current();
    w.watcher = std::move(m_previous);
    w.stopped = m_previousStopped;
}

bool KeepReading() {
    Watch& w = Current();
    // Once stopped, the answer stays false without asking the watcher again, until a scope begins
    // or ends.
    if (w.stopped)
        return false;
    if (!w.watcher)
        return true;
    const auto now = std::chrono::steady_clock::now();
    if (now < w.next)
        return true;
    // The watcher may let window messages through; a nested request sees no watcher.
    RequestWatcher watcher = std::move(w.watcher);
    const bool go = watcher();
    w.watcher = std::move(watcher);
    // Counted from the watcher's return, so one that takes 300 ms still leaves 100 ms before the
    // next call.
    w.next = std::chrono::steady_clock::now() + kEvery;
    w.stopped = !go;
    return go;
}

bool ReadingStopped() {
    return Current().stopped;
}

ERequestStopped::ERequestStopped()
    : rtl::Exception(QStringLiteral("Lectura detenida: no se escribió ningún archivo")) {}

} // namespace db
