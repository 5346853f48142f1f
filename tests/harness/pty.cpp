/*
 * Holds both ends of a pseudo-terminal and plays the terminal for a child. Fork puts the slave on
 * the child's descriptors, Send types at the master, and Pump gathers the child's output into one
 * growing screen_ text that Await searches. The terminal's buffer is limited, so the waiting calls
 * also pump; a child blocked on output would otherwise not get on.
 */
#include "tests/harness/pty.h"

#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <unistd.h>

namespace harness {

Pty::Pty() {
    winsize size{25, 80, 0, 0};
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
        throw std::runtime_error("openpty failed");
    }
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    name_ = ttyname(slave_);
}

Pty::~Pty() {
    // The child goes first, while the terminal is still open, so it doesn't run on into a hang-up.
    child_.Kill();
    CloseMaster();
    CloseSlave();
}

termios Pty::Modes() const {
    termios t{};
    // On Linux the master reports the slave's modes too, which keeps this working after
    // CloseSlave.
    tcgetattr(slave_ >= 0 ? slave_ : master_, &t);
    return t;
}

void Pty::SetModes(const termios& modes) {
    tcsetattr(slave_, TCSANOW, &modes);
}

void Pty::MakeRaw() {
    termios t = Modes();
    cfmakeraw(&t);
    SetModes(t);
}

void Pty::Cook() {
    termios t = Modes();
    t.c_iflag |= ICRNL | ISTRIP | IXON;
    t.c_oflag |= OPOST | ONLCR;
    t.c_lflag |= ICANON | ECHO | ECHOE | ISIG | IEXTEN;
    // Both are idle while ICANON is on; they show whether a program that went raw has put back
    // what it found.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 7;
    SetModes(t);
}

void Pty::CloseMaster() {
    if (master_ >= 0) {
        close(master_);
        master_ = -1;
    }
}

void Pty::CloseSlave() {
    if (slave_ >= 0) {
        close(slave_);
        slave_ = -1;
    }
}

void Pty::Send(std::string_view bytes) {
    if (master_ >= 0) {
        WriteAll(master_, bytes, [this] { Pump(10); });
    }
}

bool Pty::Pump(int ms) {
    if (master_ < 0) {
        return false;
    }
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) {
        return false;
    }
    std::size_t had = screen_.size();
    ReadReady(master_, screen_);
    // A wake-up for a hang-up alone adds no bytes and so counts as nothing.
    return screen_.size() > had;
}

const std::string& Pty::Screen() {
    Pump(0);
    return screen_;
}

bool Pty::Await(std::string_view needle, std::chrono::milliseconds timeout, std::size_t from) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // The search comes before the deadline, so a zero time-out still finds what has arrived. An
    // offset past the end finds nothing until the screen has grown that far.
    while (Screen().find(needle, from) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        Pump(20);
    }
    return true;
}

void Pty::Fork(const std::vector<int>& fds, const std::function<void()>& body) {
    ChildSetup setup;
    for (int fd : fds) {
        setup.fds[fd] = slave_;
    }
    setup.terminal = slave_;
    child_ = StartBody(setup, body);
}

int Pty::Wait(std::chrono::milliseconds timeout) {
    int code = child_.Wait(timeout, [this] { Pump(20); });
    // Takes in what the child wrote between the last round and its end.
    Pump(20);
    return code;
}

std::string ModesDiff(const termios& a, const termios& b) {
    std::string out;
    if (a.c_iflag != b.c_iflag) {
        out += "c_iflag ";
    }
    if (a.c_oflag != b.c_oflag) {
        out += "c_oflag ";
    }
    if (a.c_cflag != b.c_cflag) {
        out += "c_cflag ";
    }
    if (a.c_lflag != b.c_lflag) {
        out += "c_lflag ";
    }
    if (std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) != 0) {
        out += "c_cc ";
    }
    if (cfgetispeed(&a) != cfgetispeed(&b) || cfgetospeed(&a) != cfgetospeed(&b)) {
        out += "speed ";
    }
    return out;
}

} // namespace harness
