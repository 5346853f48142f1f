// tcp: connections with Winsock. The socket is made for overlapped I/O, so
// that once connected it is read and written as the socket a host hands
// over is; while the connect is under way WSAEventSelect gives the wait an
// event.
#include "host/line/line_sockets.h"

#include "host/base/windows/device_waits.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

namespace host::detail {

namespace {

// The static initializer runs WSAStartup once, at the first call, and keeps the result, so a
// failed start is not tried again.
bool Started() {
    static bool started = [] {
        WSADATA wsa;
        return WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
    }();
    return started;
}

int SocketAddress(const HostAddress& a, sockaddr_storage& out) {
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

SOCKET Socket(const Device& d) {
    return static_cast<SOCKET>(d.handle);
}

} // namespace

// Winsock must be started before inet_pton works, and an address may be read before there is any
// socket, so the start is asked for here too.
bool SystemReadsAddress(const char* text, std::uint8_t family, std::uint8_t* bytes) {
    return Started() && inet_pton(family == 4 ? AF_INET : AF_INET6, text, bytes) == 1;
}

const char* SystemHostsFile() {
    static char path[MAX_PATH + 32] = "";
    if (path[0] == '\0') {
        UINT n = GetSystemDirectoryA(path, MAX_PATH);
        // n is the length without the terminator, or the size needed when the buffer is too small.
        // With C:\Windows\system32, n is 19 and the suffix is written from index 19. It takes 19
        // bytes with its terminator, which the 32 spare bytes hold.
        std::strcpy(path + (n > 0 && n < MAX_PATH ? n : 0), "\\drivers\\etc\\hosts");
    }
    return path;
}

Connecting BeginConnection(const HostAddress& a, Device& d) {
    d = Device{};
    sockaddr_storage address{};
    int length = SocketAddress(a, address);
    if (!Started()) {
        return Connecting::Failed;
    }
    SOCKET s = WSASocketW(address.ss_family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                          WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) {
        return Connecting::Failed;
    }
    d.handle = static_cast<Handle>(s);
    d.kind = DeviceKind::Socket;
    d.nonBlocking = true;
    d.owned = true;
    HANDLE event = WSACreateEvent();
    // This also makes the socket non-blocking, so the connect below returns at once. It comes
    // before connect so that the event covers the whole attempt.
    WSAEventSelect(s, event, FD_CONNECT);
    WatchConnecting(d, event);
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        // A connect that succeeds at once needs the same change back to blocking mode as one that
        // was waited for.
        ConnectionMade(d);
        return Connecting::Made;
    }
    if (WSAGetLastError() != WSAEWOULDBLOCK) {
        ReleaseDevice(d);
        return Connecting::Failed;
    }
    return Connecting::Begun;
}

// Does more than ask: on success it also turns the socket from a connecting one into a line. On
// failure it returns before any of that, and the caller releases the device.
bool ConnectionMade(const Device& d) {
    int err = 0;
    int len = sizeof err;
    if (getsockopt(Socket(d), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0 ||
        err != 0) {
        return false;
    }
    // Blocking again for the calls that are not overlapped; reads and
    // writes are.
    WSAEventSelect(Socket(d), nullptr, 0);
    // Winsock refuses to make a socket blocking while an event selection is active, so the
    // selection is cancelled first.
    u_long blocking = 0;
    ioctlsocket(Socket(d), FIONBIO, &blocking);
    ConnectionIsLine(d);
    return true;
}

void SendEachAtOnce(const Device& d) {
    BOOL one = TRUE;
    setsockopt(Socket(d), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one),
               sizeof one);
}

} // namespace host::detail
