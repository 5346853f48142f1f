#include "host/base/write_all.h"

#include "host/base/waiting.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host::detail {

namespace {

// A terminal that reports room takes at least 256 bytes more; output
// processing may double a piece (LF to CR LF), so half of that is sure.
constexpr std::size_t TerminalPiece = 128;

bool WouldBlock(int err) {
    return err == EAGAIN || err == EWOULDBLOCK || err == EINTR;
}

} // namespace

int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return errno;
        }
        // A descriptor in non-blocking mode that takes nothing now: wait
        // until it takes more, in the one wait, where the line and the
        // console go on and a hang-up signal ends the program.
        (void)WaitForDescriptor(fd, POLLOUT, -1);
    }
    return 0;
}

OutputWay WayToWrite(int fd) {
    OutputWay way;
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) {
        return way;
    }
    int flags = fcntl(fd, F_GETFL);
    way.nonBlocking = flags >= 0 && (flags & O_NONBLOCK) != 0;
    way.socket = S_ISSOCK(st.st_mode);
    if (way.socket || way.nonBlocking || S_ISREG(st.st_mode) ||
        (S_ISCHR(st.st_mode) && isatty(fd) != 1)) {
        return way;
    }
    way.askFirst = true;
    way.piece = S_ISFIFO(st.st_mode) ? PIPE_BUF : TerminalPiece;
    return way;
}

bool ReadyNow(int fd, short events) {
    pollfd p{fd, events, 0};
    int r;
    do {
        r = poll(&p, 1, 0);
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

long WriteNow(int fd, const OutputWay& way, const void* bytes, std::size_t size) {
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    if (size == 0) {
        return 0;
    }
    ssize_t n;
    if (way.socket) {
        n = send(fd, bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    } else if (way.askFirst) {
        if (!ReadyNow(fd, POLLOUT)) {
            return 0;
        }
        n = write(fd, bytes, way.piece != 0 && size > way.piece ? way.piece : size);
    } else {
        n = write(fd, bytes, size);
    }
    if (n >= 0) {
        return n;
    }
    return WouldBlock(errno) ? 0 : -1;
}

} // namespace host::detail
