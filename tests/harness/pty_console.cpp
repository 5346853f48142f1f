/*
 * Runs the door on a pseudo-terminal, with an optional socket as the caller's line, and collects
 * what it writes to both. The constructor starts it; while the later calls wait, they go through
 * Pump, which moves ready bytes into local_ and line_ and so keeps the door from blocking on a
 * full buffer. Reap records the exit once in exited_ and status_. The methods that signal the
 * process look at exited_ first, since its number may be reused once it has been reaped.
 */
#include "tests/harness/pty_console.h"
#include "tests/harness/reap.h"

#include "tests/harness/child_env.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace harness {

PtyProgram::PtyProgram(const PtyStartOptions& options) {
    winsize size{25, 80, 0, 0};
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
        throw std::runtime_error("openpty failed");
    }
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    tcgetattr(slave_, &start_);
    int sock[2] = {-1, -1};
    if (options.line != LineKind::None &&
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sock) != 0) {
        throw std::runtime_error("socketpair failed");
    }
    std::map<std::string, std::string> env = DoorEnvironment();
    if (options.line == LineKind::Fd) {
        env["FOSSIL_COM1"] = "fd:3";
    } else if (options.line == LineKind::Telnet) {
        env["FOSSIL_COM1"] = "telnet:3";
    }
    env["LC_ALL"] = options.utf8 ? "C.UTF-8" : "C";
    env["TERM"] = "xterm";
    // Comes last, so a test's own values replace the ones set above.
    for (const auto& [k, v] : options.env) {
        env[k] = v;
    }
    EnvBlock envp(env);
    std::string program = TOVRI_DOOR_PATH;

    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        setsid();
        // Needs setsid first: only a session leader without a controlling terminal can take one.
        ioctl(slave_, TIOCSCTTY, 0);
        dup2(slave_, 0);
        dup2(slave_, 1);
        dup2(slave_, 2);
        if (sock[1] >= 0) {
            // The duplicate lacks the close-on-exec flag, so 3 stays open in the door while the
            // socketpair's own descriptors close.
            dup2(sock[1], 3);
        }
        ExecIn(options.directory, program, envp);
    }
    if (sock[1] >= 0) {
        // With a copy of the door's end still open here, the line wouldn't show end of file after
        // the door had gone.
        close(sock[1]);
    }
    lineFd_ = sock[0];
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    if (lineFd_ >= 0) {
        // The flag belongs to this end of the pair; the door's end stays blocking.
        fcntl(lineFd_, F_SETFL, fcntl(lineFd_, F_GETFL) | O_NONBLOCK);
    }
}

PtyProgram::~PtyProgram() {
    if (!exited_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (int fd : {lineFd_, master_, slave_}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

void PtyProgram::SendLine(std::string_view bytes) {
    while (lineFd_ >= 0 && !bytes.empty()) {
        // With MSG_NOSIGNAL a closed far end gives an error, which ends the sending quietly,
        // instead of a SIGPIPE that would by default kill the test.
        ssize_t n = send(lineFd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN) {
                // The door may be stuck on its own output; reading that lets it go on and take
                // more input.
                Pump(10);
                continue;
            }
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void PtyProgram::SendLocal(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                Pump(10);
                continue;
            }
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void PtyProgram::HangUp() {
    // Reads what has come first, since closing the socket drops it.
    Pump(0);
    if (lineFd_ >= 0) {
        close(lineFd_);
        lineFd_ = -1;
    }
}

void PtyProgram::Signal(int sig) {
    if (!exited_) {
        kill(pid_, sig);
    }
}

termios PtyProgram::Modes() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
}

void PtyProgram::Pump(int ms) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {lineFd_, POLLIN, 0}};
    // poll skips a negative descriptor and leaves its revents at 0, so a missing or closed line
    // needs no case of its own.
    if (poll(fds, 2, ms) <= 0) {
        return;
    }
    std::string* into[2] = {&local_, &line_};
    for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) {
            continue;
        }
        char buf[4096];
        ssize_t got;
        while ((got = read(fds[i].fd, buf, sizeof buf)) > 0) {
            into[i]->append(buf, static_cast<std::size_t>(got));
        }
    }
}

void PtyProgram::Reap(bool block) {
    if (!exited_ && waitpid(pid_, &status_, block ? 0 : WNOHANG) == pid_) {
        exited_ = true;
    }
}

bool PtyProgram::Await(const std::string& which, std::size_t from, std::string_view needle,
                       std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // `which` refers to line_ or local_, and Pump grows it between searches.
    while (which.find(needle, from) == std::string::npos) {
        if (exited_) {
            // After the exit, one last read takes what was still under way, and the search then
            // decides without waiting for the time-out.
            Pump(50);
            return which.find(needle, from) != std::string::npos;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        Pump(20);
        Reap(false);
    }
    return true;
}

bool PtyProgram::AwaitLine(std::string_view needle, std::chrono::milliseconds timeout) {
    return Await(line_, 0, needle, timeout);
}

bool PtyProgram::AwaitLineFrom(std::size_t from, std::string_view needle,
                               std::chrono::milliseconds timeout) {
    return Await(line_, from, needle, timeout);
}

bool PtyProgram::AwaitLocal(std::string_view needle, std::chrono::milliseconds timeout) {
    return Await(local_, 0, needle, timeout);
}

int PtyProgram::Wait(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!exited_) {
        Reap(false);
        if (exited_) {
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            // Blocks until the kill has taken effect, so exited_ is set and the destructor doesn't
            // signal again.
            Reap(true);
            return -1;
        }
        Pump(20);
    }
    // What the door wrote just before its end.
    for (int i = 0; i < 5; ++i) {
        Pump(10);
    }
    return ExitCodeOf(status_);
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
    // VMIN and VTIME are the control characters compared; a change to another, such as VINTR,
    // gives no difference.
    if (a.c_cc[VMIN] != b.c_cc[VMIN] || a.c_cc[VTIME] != b.c_cc[VTIME]) {
        out += "c_cc ";
    }
    return out;
}

} // namespace harness
