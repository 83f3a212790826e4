/*
 * Waits with WSAPoll until one socket is ready, the time is up or the call is interrupted.
 */
#include "os/SocketWait.h"

#include <winsock2.h>

namespace os {

SocketWait WaitSocket(std::intptr_t socket, unsigned events, int waitMs) {
    short wanted = 0;
    if (events & kSocketReadable)
        wanted |= POLLRDNORM;
    if (events & kSocketWritable)
        wanted |= POLLWRNORM;
    WSAPOLLFD fd{};
    fd.fd = SOCKET(socket);
    fd.events = wanted;
    const int n = WSAPoll(&fd, 1, waitMs);
    // Errors and hangups are reported even when not asked for, so Ready can also mean a broken
    // connection.
    if (n > 0)
        return SocketWait::Ready;
    if (n == 0)
        return SocketWait::TimedOut;
    return WSAGetLastError() == WSAEINTR ? SocketWait::Interrupted : SocketWait::Failed;
}

} // namespace os
