// tcp:HOST:PORT: the door connects to a host that bridges the caller there.
#include "host/line/line_tcp.h"

#include "host/base/clock.h"
#include "host/base/waiting.h"
#include "host/line/line_host_names.h"

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace host::detail {

namespace {

// A bridge that does not answer within this time is not there.
constexpr int ConnectTimeoutMs = 10000;

int TryConnect(const HostAddress& a) {
    int fd = socket(a.address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return -1;
    }
    if (connect(fd, reinterpret_cast<const sockaddr*>(&a.address), a.length) == 0) {
        return fd;
    }
    if (errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    // The connection is made while the door waits in the one wait, where
    // the local copy goes on and a hang-up signal ends the door.
    std::int64_t deadline = SteadyMs() + ConnectTimeoutMs;
    short r = 0;
    for (std::int64_t left = ConnectTimeoutMs; r == 0 && left > 0; left = deadline - SteadyMs()) {
        r = WaitForDescriptor(fd, POLLOUT, static_cast<int>(left));
    }
    int err = 0;
    socklen_t len = sizeof err;
    if (r == 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int ConnectTcp(const std::string& hostName, std::uint16_t port) {
    int fd = -1;
    for (const HostAddress& a : AddressesOf(hostName, static_cast<in_port_t>(port))) {
        fd = TryConnect(a);
        if (fd >= 0) {
            break;
        }
    }
    if (fd >= 0) {
        // Keys and echoes are single bytes: send each at once.
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return fd;
}

} // namespace host::detail
