// A pseudo-terminal for tests that need the door (or a piece of the host
// layer) at a real terminal: the test holds the master side and plays the
// sysop's keyboard and screen; the program gets the slave side as its
// controlling terminal.
#pragma once

#include "tests/harness/reap.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace ptytest {

using namespace std::chrono_literals;

// The terminal modes that a program must give back as it found them.
inline bool SameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

class Pty {
  public:
    Pty() {
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) {
            throw std::runtime_error("openpty failed");
        }
        fcntl(master_, F_SETFD, FD_CLOEXEC);
        fcntl(slave_, F_SETFD, FD_CLOEXEC);
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~Pty() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(master_);
        close(slave_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // The slave's modes now (the test keeps the slave open, so they can be
    // read after the program has ended too).
    termios Modes() const {
        termios t{};
        tcgetattr(slave_, &t);
        return t;
    }
    // No output processing: the program's bytes arrive exactly as written.
    void MakeRaw() {
        termios t = Modes();
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
    }

    // Runs `body` in a child whose descriptors in `fds` are the slave and
    // whose controlling terminal it is. `body` ends the child itself.
    void Fork(const std::vector<int>& fds, const std::function<void()>& body) {
        pid_ = fork();
        if (pid_ < 0) {
            throw std::runtime_error("fork failed");
        }
        if (pid_ == 0) {
            setsid();
            ioctl(slave_, TIOCSCTTY, 0);
            for (int fd : fds) {
                dup2(slave_, fd);
            }
            body();
            _exit(0);
        }
    }

    // Starts a program the way a sysop does at a terminal: standard input,
    // output and error on the slave, in `dir`, with `env` added.
    void Start(const std::string& program, const std::string& dir,
               const std::map<std::string, std::string>& env) {
        Fork({0, 1, 2}, [&] {
            for (const char* v : {"FOSSIL_COM1", "FOSSIL_COM2", "FOSSIL_COM3", "FOSSIL_COM4"}) {
                unsetenv(v);
            }
            for (const auto& [k, v] : env) {
                setenv(k.c_str(), v.c_str(), 1);
            }
            if (chdir(dir.c_str()) != 0) {
                _exit(126);
            }
            signal(SIGPIPE, SIG_DFL);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        });
    }

    void Send(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t n = write(master_, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR) {
                    Pump(10);
                    continue;
                }
                return;
            }
            bytes.remove_prefix(static_cast<size_t>(n));
        }
    }

    // Waits until `needle` has arrived on the screen since the start (or
    // since `from`); false on time-out.
    bool Await(std::string_view needle, std::chrono::milliseconds timeout = 10s,
               std::size_t from = 0) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (Screen().find(needle, from) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            Pump(20);
        }
        return true;
    }

    // The exit code of the child (128 + n for a signal, -1 on time-out).
    int Wait(std::chrono::milliseconds timeout = 10s) {
        if (!exited_) {
            exited_ = true;
            if (!harness::ReapBy(pid_, status_, std::chrono::steady_clock::now() + timeout,
                                 [this] { Pump(20); })) {
                return -1;
            }
        }
        Pump(20);
        return harness::ExitCodeOf(status_);
    }

    void Signal(int sig) {
        if (pid_ > 0 && !exited_) {
            kill(pid_, sig);
        }
    }

    // Everything the child has written to the terminal so far.
    const std::string& Screen() {
        Pump(0);
        return screen_;
    }

  private:
    void Pump(int ms) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) {
            return;
        }
        char buf[4096];
        for (;;) {
            ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) {
                break;
            }
            screen_.append(buf, static_cast<size_t>(n));
        }
    }

    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
    std::string screen_;
};

} // namespace ptytest
