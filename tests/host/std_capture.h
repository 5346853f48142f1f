// Standard output or input moved onto a pipe for the length of one test, with
// the local console or keyboard looking at it afresh.
#pragma once

#include "host/local_console.h"
#include "host/local_keyboard.h"

#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>

namespace stdcapture {

// What the program writes to standard output, as the local console. The test
// framework's own printing goes on to the real standard output meanwhile.
class CapturedStdout {
  public:
    CapturedStdout() {
        int p[2];
        if (pipe2(p, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        read_ = p[0];
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        framework_ = stdout;
        stdout = fdopen(dup(saved_), "w");
        dup2(p[1], STDOUT_FILENO);
        close(p[1]);
        fcntl(read_, F_SETFL, O_NONBLOCK);
        host::ConsoleRebind();
    }
    ~CapturedStdout() {
        Restore();
        close(read_);
    }
    CapturedStdout(const CapturedStdout&) = delete;
    CapturedStdout& operator=(const CapturedStdout&) = delete;

    // Standard output back as it was (before test failures are printed).
    void Restore() {
        if (saved_ >= 0) {
            std::fclose(stdout);
            stdout = framework_;
            dup2(saved_, STDOUT_FILENO);
            close(saved_);
            saved_ = -1;
            host::ConsoleRebind();
        }
    }
    // Everything written since the last Take.
    std::string Take() {
        std::string out;
        char buf[4096];
        ssize_t n;
        while ((n = read(read_, buf, sizeof buf)) > 0) {
            out.append(buf, static_cast<size_t>(n));
        }
        return out;
    }

  private:
    int read_ = -1;
    int saved_ = -1;
    FILE* framework_ = nullptr;
};

// Keys typed on the local keyboard, which is then not a terminal.
class PipedStdin {
  public:
    PipedStdin() {
        int p[2];
        if (pipe2(p, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        write_ = p[1];
        saved_ = dup(STDIN_FILENO);
        dup2(p[0], STDIN_FILENO);
        close(p[0]);
        host::KeyboardRebind();
    }
    ~PipedStdin() {
        CloseWriteEnd();
        dup2(saved_, STDIN_FILENO);
        close(saved_);
        host::KeyboardRebind();
    }
    PipedStdin(const PipedStdin&) = delete;
    PipedStdin& operator=(const PipedStdin&) = delete;

    void Type(std::string_view bytes) {
        ssize_t ignored = write(write_, bytes.data(), bytes.size());
        (void)ignored;
    }
    void CloseWriteEnd() {
        if (write_ >= 0) {
            close(write_);
            write_ = -1;
        }
    }

  private:
    int write_ = -1;
    int saved_ = -1;
};

} // namespace stdcapture
