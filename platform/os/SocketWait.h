#pragma once
// Waiting for a network connection's socket, so that a request can give up at its deadline.
#include <cstdint>

namespace os {

enum SocketEvents : unsigned { kSocketReadable = 1, kSocketWritable = 2 };

enum class SocketWait { Ready, TimedOut, Interrupted, Failed };

// Waits until the socket is ready for one of events or waitMs milliseconds have passed (-1: no
// limit). Interrupted: a signal came first, and the caller waits again for what is left.
SocketWait WaitSocket(std::intptr_t socket, unsigned events, int waitMs);

} // namespace os
