// A line for in-process tests: one end of a socketpair bound to a port by
// FOSSIL_COMn=fd:N (or telnet:N), the other end played by the test.
#pragma once

#include "host/base/waiting.h"
#include "host/line/line_driver.h"
#include "tests/harness/child.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace harness {

inline void UnbindAll() {
    for (const char* v : {"FOSSIL_COM1", "FOSSIL_COM2", "FOSSIL_COM3", "FOSSIL_COM4"}) {
        unsetenv(v);
    }
}

inline void Bind(int port, const std::string& value) {
    std::string var = "FOSSIL_COM" + std::to_string(port + 1);
    setenv(var.c_str(), value.c_str(), 1);
}

// What the door has handed over goes out, as it does whenever the door
// waits: a wait of no time.
inline void WriteOut() {
    host::WaitForEvents(0, 0);
}

// Hands the bytes to the port, waiting while its queue is full, and writes
// them out.
inline void Transmit(std::uint8_t port, std::string_view bytes) {
    host::LineWrite(port, bytes, host::LineWait::ForRoom);
    WriteOut();
}

class SocketLine {
  public:
    explicit SocketLine(int port = 0, const char* kind = "fd") {
        host::detail::LineRelease();
        UnbindAll();
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_);
        Bind(port, std::string(kind) + ":" + std::to_string(fds_[1]));
    }
    ~SocketLine() {
        host::detail::LineRelease();
        UnbindAll();
        Close(fds_[0]);
        Close(fds_[1]);
    }
    SocketLine(const SocketLine&) = delete;
    SocketLine& operator=(const SocketLine&) = delete;

    int Peer() const { return fds_[0]; }
    int DoorEnd() const { return fds_[1]; }

    void Send(std::string_view bytes) const { WriteAll(fds_[0], bytes); }
    // What has arrived at the caller's end, waiting up to `ms` for the first
    // byte and taking whatever follows at once.
    std::string Take(int ms = 2000) const {
        std::string got;
        pollfd p{fds_[0], POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) {
            return got;
        }
        char buf[65536];
        for (;;) {
            ssize_t n = recv(fds_[0], buf, sizeof buf, MSG_DONTWAIT);
            if (n <= 0) {
                return got;
            }
            got.append(buf, static_cast<size_t>(n));
        }
    }
    // Reads until `count` bytes have arrived (or `ms` passed without any).
    std::string TakeCount(std::size_t count, int ms = 5000) const {
        std::string got;
        while (got.size() < count) {
            std::string more = Take(ms);
            if (more.empty()) {
                break;
            }
            got += more;
        }
        return got;
    }
    void HangUp() { Close(fds_[0]); }

  private:
    static void Close(int& fd) {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
    int fds_[2] = {-1, -1};
};

} // namespace harness
