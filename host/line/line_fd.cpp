// Descriptor I/O for the line that never blocks. Sockets are read and
// written with MSG_DONTWAIT; other descriptors the host handed over (a pty,
// a tty, a pipe) share their open file with the host, so instead of setting
// O_NONBLOCK on it each call asks poll first.
#include "host/line/line_fd.h"

#include "host/base/write_all.h"
#include "host/line/line_tty.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host::detail {

namespace {

// Pieces written to a blocking descriptor after poll said POLLOUT: small
// enough that the kernel takes them whole.
constexpr std::size_t BlockingPiece = 256;

// The descriptor can be used for `events` now (or has hung up).
bool ReadyNow(const LineFd& f, short events) {
    return f.socket || f.nonBlocking || detail::ReadyNow(f.fd, events);
}

bool WouldBlock(int err) {
    return err == EAGAIN || err == EWOULDBLOCK || err == EINTR;
}

} // namespace

long ReadNow(LineFd& f, std::uint8_t* buffer, std::size_t size) {
    if (f.fd < 0) {
        return -1;
    }
    if (size == 0 || !ReadyNow(f, POLLIN)) {
        return 0;
    }
    ssize_t n = f.socket ? recv(f.fd, buffer, size, MSG_DONTWAIT) : read(f.fd, buffer, size);
    if (n > 0) {
        return n;
    }
    if (n < 0 && WouldBlock(errno)) {
        return 0;
    }
    return -1; // read 0 (the peer closed), EIO, ECONNRESET, ...
}

OutputWay WayToWrite(const LineFd& f) {
    return OutputWay{f.socket, f.nonBlocking, !f.socket && !f.nonBlocking, BlockingPiece};
}

bool AdoptFd(LineFd& f, int fd) {
    f = LineFd{};
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) {
        return false;
    }
    f.fd = fd;
    f.socket = S_ISSOCK(st.st_mode);
    int flags = fcntl(fd, F_GETFL);
    f.nonBlocking = flags >= 0 && (flags & O_NONBLOCK) != 0;
    return true;
}

void ReleaseFd(LineFd& f) {
    RestoreLineModes(f);
    if (f.owned && f.fd >= 0) {
        close(f.fd);
    }
    f = LineFd{};
}

} // namespace host::detail
