// Devices on descriptors. Sockets are read and written with MSG_DONTWAIT;
// other descriptors the host handed over (a pty, a tty, a pipe) share their
// open file with the host, so instead of setting O_NONBLOCK on it each
// call asks poll first.
#include "host/base/device.h"

#include "host/base/posix/poll_events.h"
#include "host/base/posix/write_failure.h"
#include "host/base/terminal_modes.h"
#include "host/base/waiting.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace host::detail {

namespace {

// A terminal that reports room takes at least 256 bytes more; output
// processing may double a piece (LF to CR LF), so half of that is sure.
constexpr std::size_t TerminalPiece = 128;
// Pieces written to a line's blocking descriptor after poll said POLLOUT:
// small enough that the kernel takes them whole.
constexpr std::size_t LinePiece = 256;

WriteFailure lastFailure = WriteFailure::None;

bool WouldBlock(int err) {
    return err == EAGAIN || err == EWOULDBLOCK || err == EINTR;
}

int Fd(Handle h) {
    return static_cast<int>(h);
}

DeviceKind KindOfStat(int fd, const struct stat& st) {
    if (S_ISSOCK(st.st_mode)) {
        return DeviceKind::Socket;
    }
    if (S_ISREG(st.st_mode)) {
        return DeviceKind::File;
    }
    if (S_ISFIFO(st.st_mode)) {
        return DeviceKind::Pipe;
    }
    if (S_ISCHR(st.st_mode)) {
        return isatty(fd) == 1 ? DeviceKind::Terminal : DeviceKind::OtherDevice;
    }
    return DeviceKind::Other;
}

// How the console's standard output is written: a socket is sent to with
// MSG_DONTWAIT; a pipe or a terminal is asked first and given no more than
// it is sure to take at once (PIPE_BUF for a pipe; for a terminal as much
// as fits its output processing's room); a file or a device that is no
// terminal takes everything at once.
void ConsoleWay(Device& d) {
    switch (d.kind) {
    case DeviceKind::Socket:
    case DeviceKind::File:
    case DeviceKind::OtherDevice: return;
    default: break;
    }
    if (d.nonBlocking) {
        return;
    }
    d.askFirst = true;
    d.piece = d.kind == DeviceKind::Pipe ? PIPE_BUF : TerminalPiece;
}

} // namespace

bool AdoptDevice(Device& d, Handle h, DeviceUse use) {
    d = Device{};
    int fd = Fd(h);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) {
        return false;
    }
    d.handle = h;
    d.kind = KindOfStat(fd, st);
    int flags = fcntl(fd, F_GETFL);
    d.nonBlocking = flags >= 0 && (flags & O_NONBLOCK) != 0;
    if (use == DeviceUse::Console) {
        ConsoleWay(d);
    } else {
        bool socket = d.kind == DeviceKind::Socket;
        d.askFirst = !socket && !d.nonBlocking;
        d.piece = LinePiece;
    }
    return true;
}

const char* OpenTerminalDevice(Device& d, const std::string& path) {
    constexpr const char* NotATerminal = "not a terminal device";
    d = Device{};
    // Anything but a terminal (a file, above all) is never opened for
    // writing: the caller's bytes would go into it and its bytes be keys.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        return "cannot open";
    }
    if (!S_ISCHR(st.st_mode)) {
        return NotATerminal;
    }
    // O_NONBLOCK: the open must not wait for a carrier, and the descriptor
    // is our own, so it may stay non-blocking.
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return "cannot open";
    }
    if (isatty(fd) != 1) {
        close(fd); // a device that is no terminal (/dev/null, say)
        return NotATerminal;
    }
    d.handle = fd;
    d.kind = DeviceKind::Terminal;
    d.owned = true;
    d.nonBlocking = true;
    d.piece = LinePiece;
    MakeTerminalRaw(d, RawFor::Line);
    return nullptr;
}

void ReleaseDevice(Device& d) {
    RestoreTerminal(d);
    if (d.owned && d.IsOpen()) {
        close(Fd(d.handle));
    }
    d = Device{};
}

bool ReadyNow(const Device& d, unsigned events) {
    pollfd p{Fd(d.handle), PollEventsOf(d, events), 0};
    int r;
    do {
        r = poll(&p, 1, 0);
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

long ReadNow(Device& d, std::uint8_t* buffer, std::size_t size) {
    if (!d.IsOpen()) {
        return -1;
    }
    bool socket = d.kind == DeviceKind::Socket;
    if (size == 0 || (!socket && !d.nonBlocking && !ReadyNow(d, EventIn))) {
        return 0;
    }
    ssize_t n =
        socket ? recv(Fd(d.handle), buffer, size, MSG_DONTWAIT) : read(Fd(d.handle), buffer, size);
    if (n > 0) {
        return n;
    }
    if (n < 0 && WouldBlock(errno)) {
        return 0;
    }
    return -1; // read 0 (the peer closed), EIO, ECONNRESET, ...
}

long ReadReady(Device& d, std::uint8_t* buffer, std::size_t size) {
    ssize_t n = read(Fd(d.handle), buffer, size);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        return 0;
    }
    return n > 0 ? n : -1;
}

long WriteNow(const Device& d, const void* bytes, std::size_t size) {
    if (!d.IsOpen()) {
        lastFailure = WriteFailure::NotOpen;
        return -1;
    }
    if (size == 0) {
        return 0;
    }
    int fd = Fd(d.handle);
    ssize_t n;
    if (d.kind == DeviceKind::Socket) {
        n = send(fd, bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    } else if (d.askFirst) {
        if (!ReadyNow(d, EventOut)) {
            return 0;
        }
        n = write(fd, bytes, d.piece != 0 && size > d.piece ? d.piece : size);
    } else {
        n = write(fd, bytes, size);
    }
    if (n >= 0) {
        return n;
    }
    if (WouldBlock(errno)) {
        return 0;
    }
    lastFailure = FailureOfErrno(errno);
    return -1;
}

WriteFailure LastWriteFailure() {
    return lastFailure;
}

WriteFailure WriteAll(Handle h, std::string_view bytes) {
    int fd = Fd(h);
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
            return FailureOfErrno(errno);
        }
        // A descriptor in non-blocking mode that takes nothing now: wait
        // until it takes more, in the one wait, where the line and the
        // console go on and a hang-up signal ends the program.
        Device d;
        d.handle = h;
        (void)WaitForDevice(d, EventOut, -1);
    }
    return WriteFailure::None;
}

DeviceKind KindOf(Handle h) {
    struct stat st {};
    if (Fd(h) < 0 || fstat(Fd(h), &st) != 0) {
        return DeviceKind::None;
    }
    return KindOfStat(Fd(h), st);
}

bool HandleOpen(Handle h) {
    return fcntl(Fd(h), F_GETFD) != -1 || errno != EBADF;
}

bool HandleWritable(Handle h) {
    int flags = fcntl(Fd(h), F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

bool SameFile(Handle a, Handle b) {
    struct stat sa {
    }, sb{};
    if (fstat(Fd(a), &sa) != 0 || fstat(Fd(b), &sb) != 0) {
        return false;
    }
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool SameTerminal(Handle a, Handle b) {
    struct stat sa {
    }, sb{};
    return fstat(Fd(a), &sa) == 0 && fstat(Fd(b), &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

void HoldOnNull(Handle h, bool forWriting, bool inherited) {
    int flags = (forWriting ? O_WRONLY : O_RDONLY) | (inherited ? 0 : O_CLOEXEC);
    int null = open("/dev/null", flags);
    if (null >= 0 && null != Fd(h)) {
        dup3(null, Fd(h), flags & O_CLOEXEC);
        close(null);
    }
}

// A pseudo-terminal by its numbers, any other terminal by the class the
// kernel files it under. Where the kernel does not say, a character device
// is taken as one.
bool PathIsTerminalDevice(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) {
        return false;
    }
    unsigned int maj = major(st.st_rdev);
    if (maj >= 136 && maj <= 143) {
        return true; // /dev/pts/N
    }
    std::string sys =
        "/sys/dev/char/" + std::to_string(maj) + ":" + std::to_string(minor(st.st_rdev));
    char target[256];
    ssize_t n = readlink((sys + "/subsystem").c_str(), target, sizeof target - 1);
    if (n <= 0) {
        return true;
    }
    std::string_view cls(target, static_cast<std::size_t>(n));
    return cls.size() >= 4 && cls.substr(cls.size() - 4) == "/tty";
}

// The slave side of a pseudo-terminal: Linux numbers their majors 136 to
// 143, and names them /dev/pts/N as other systems do.
bool IsPseudoTerminal(const Device& d) {
    int fd = Fd(d.handle);
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        return false;
    }
    unsigned m = major(st.st_rdev);
    char name[64];
    return (m >= 136 && m <= 143) ||
           (ttyname_r(fd, name, sizeof name) == 0 && std::strncmp(name, "/dev/pts/", 9) == 0);
}

bool HasModemLines(const Device& d) {
    int bits = 0;
    return d.IsOpen() && ioctl(Fd(d.handle), TIOCMGET, &bits) == 0;
}

bool CarrierLineOn(const Device& d) {
    int bits = 0;
    if (ioctl(Fd(d.handle), TIOCMGET, &bits) != 0) {
        return true; // no modem lines to tell otherwise
    }
    return (bits & TIOCM_CAR) != 0;
}

void DrainTerminal(const Device& d) {
    // A signal ends the drain early (the handler does not restart it).
    tcdrain(Fd(d.handle));
}

bool ShutDownSending(const Device& d) {
    return shutdown(Fd(d.handle), SHUT_WR) == 0;
}

} // namespace host::detail
