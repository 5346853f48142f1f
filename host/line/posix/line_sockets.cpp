/*
 * Opens TCP connections without blocking, using POSIX sockets. BeginConnection starts the connect
 * and leaves the socket in the Device. When it reports Begun, the caller waits until the socket is
 * writable and then asks ConnectionMade how the attempt ended.
 */
#include "host/line/line_sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace host::detail {

namespace {

// Pieces written to a connection after the device said it takes more.
constexpr std::size_t LinePiece = 256;

// The address as the system's socket address.
socklen_t SocketAddress(const HostAddress& a, sockaddr_storage& out) {
    // Zeroed first, so the fields not set below, such as the IPv6 scope and flow label, go to
    // connect as 0.
    out = sockaddr_storage{};
    if (a.family == 4) {
        auto& sin = reinterpret_cast<sockaddr_in&>(out);
        sin.sin_family = AF_INET;
        std::memcpy(&sin.sin_addr, a.bytes.data(), 4);
        sin.sin_port = htons(a.port);
        return sizeof sin;
    }
    auto& sin6 = reinterpret_cast<sockaddr_in6&>(out);
    sin6.sin6_family = AF_INET6;
    std::memcpy(&sin6.sin6_addr, a.bytes.data(), 16);
    sin6.sin6_port = htons(a.port);
    return sizeof sin6;
}

} // namespace

// inet_pton gives 1 only for a well-formed address, so a host name yields false. `bytes` needs
// room for 4 bytes when family is 4, else 16.
bool SystemReadsAddress(const char* text, std::uint8_t family, std::uint8_t* bytes) {
    return inet_pton(family == 4 ? AF_INET : AF_INET6, text, bytes) == 1;
}

const char* SystemHostsFile() {
    return "/etc/hosts";
}

Connecting BeginConnection(const HostAddress& a, Device& d) {
    d = Device{};
    sockaddr_storage address{};
    socklen_t length = SocketAddress(a, address);
    int fd = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return Connecting::Failed;
    }
    d.handle = fd;
    d.kind = DeviceKind::Socket;
    d.nonBlocking = true;
    d.owned = true;
    d.piece = LinePiece;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        return Connecting::Made;
    }
    // EINPROGRESS is the normal answer of a non-blocking connect; any other error is final, and
    // the socket is released here.
    if (errno != EINPROGRESS) {
        ReleaseDevice(d);
        return Connecting::Failed;
    }
    return Connecting::Begun;
}

// A refused connection also ends the wait, so writable alone proves nothing. SO_ERROR holds the
// outcome, 0 for success, and reading it clears it.
bool ConnectionMade(const Device& d) {
    int err = 0;
    socklen_t len = sizeof err;
    return getsockopt(static_cast<int>(d.handle), SOL_SOCKET, SO_ERROR, &err, &len) == 0 &&
           err == 0;
}

void SendEachAtOnce(const Device& d) {
    int one = 1;
    setsockopt(static_cast<int>(d.handle), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

} // namespace host::detail
