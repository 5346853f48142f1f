// Runs a piece of the door in a child process, the way the door runs: its
// standard output (the local copy and the exit report) and standard error
// captured, standard input holding the sysop's keys, its own current
// directory and its own exit chain. The child ends through the chain or,
// when the piece returns, with `Returned`.
#pragma once

#include "tests/harness/reap.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

namespace doortest {

constexpr int Returned = 222;

struct ChildRun {
    int code = -1; // the exit code; 128 + n for a signal; -1 on time-out
    std::string out;
    std::string err;
};

inline ChildRun RunChild(const std::function<void()>& body, const std::string& dir = {},
                         std::string_view keys = {}) {
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) {
        return {};
    }
    if (!keys.empty() && write(in[1], keys.data(), keys.size()) < 0) {
        return {};
    }
    close(in[1]);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        for (int fd : {in[0], out[0], out[1], err[0], err[1]}) {
            close(fd);
        }
        signal(SIGPIPE, SIG_IGN);
        if (!dir.empty() && chdir(dir.c_str()) != 0) {
            _exit(126);
        }
        body();
        _exit(Returned);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    ChildRun run;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* into[2] = {&run.out, &run.err};
    int open = 2;
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        if (poll(fds, 2, 100) < 0 && errno != EINTR) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                into[i]->append(buf, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& f : fds) {
        if (f.fd >= 0) {
            close(f.fd);
        }
    }
    int status = 0;
    if (open > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return run;
    }
    waitpid(pid, &status, 0);
    run.code = harness::ExitCodeOf(status);
    return run;
}

} // namespace doortest
