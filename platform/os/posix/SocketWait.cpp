/*
 * Waits with poll until one socket is ready, the time is up or a signal interrupts.
 */
#include "os/SocketWait.h"

#include <cerrno>
#include <poll.h>

namespace os {

SocketWait WaitSocket(std::intptr_t socket, unsigned events, int waitMs) {
    short wanted = 0;
    if (events & kSocketReadable)
        wanted |= POLLIN;
    if (events & kSocketWritable)
        wanted |= POLLOUT;
    pollfd fd{int(socket), wanted, 0};
    const int n = poll(&fd, 1, waitMs);
    // poll also reports errors and hangups unasked, so Ready can mean a broken connection.
    if (n > 0)
        return SocketWait::Ready;
    if (n == 0)
        return SocketWait::TimedOut;
    return errno == EINTR ? SocketWait::Interrupted : SocketWait::Failed;
}

} // namespace os
