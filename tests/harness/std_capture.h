// Standard output or input moved for the length of a test, with the local
// console or keyboard looking at it afresh: the local copy kept in memory,
// the sysop's keys typed into a pipe.
#pragma once

#include "host/base/local_console.h"
#include "host/base/local_keyboard.h"
#include "host/base/testing.h"

#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace harness {

// What the program writes to standard output, as the local console. The test
// framework's own printing goes on to the real standard output meanwhile.
// The console gathers what it is handed until the door waits; taking the
// copy, and moving standard output back, write it out first.
class CapturedStdout {
  public:
    CapturedStdout() {
        capture_ = memfd_create("local-copy", MFD_CLOEXEC);
        if (capture_ < 0) {
            throw std::runtime_error("memfd_create failed");
        }
        std::fflush(stdout);
        host::LocalFlush();
        saved_ = dup(STDOUT_FILENO);
        framework_ = stdout;
        stdout = fdopen(dup(saved_), "w");
        dup2(capture_, STDOUT_FILENO);
        host::ConsoleRebind();
    }
    ~CapturedStdout() {
        Restore();
        close(capture_);
    }
    CapturedStdout(const CapturedStdout&) = delete;
    CapturedStdout& operator=(const CapturedStdout&) = delete;

    // Standard output back as it was (before test failures are printed).
    void Restore() {
        if (saved_ >= 0) {
            host::LocalFlush();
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
        if (saved_ >= 0) {
            host::LocalFlush();
        }
        std::string out;
        char buf[4096];
        for (ssize_t n; (n = pread(capture_, buf, sizeof buf, taken_)) > 0; taken_ += n) {
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }

    // How much has been written, and all of it, without taking it; for a
    // watch on another thread.
    std::size_t Size() const {
        struct stat st {};
        return fstat(capture_, &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
    }
    std::string Written() const {
        std::string out;
        char buf[4096];
        off_t at = 0;
        for (ssize_t n; (n = pread(capture_, buf, sizeof buf, at)) > 0; at += n) {
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }

  private:
    int capture_ = -1;
    off_t taken_ = 0;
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
        if (write(write_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            throw std::runtime_error("cannot type the keys");
        }
    }
    // The keys typed that have not been read yet.
    int Unread() const {
        int n = 0;
        return write_ >= 0 && ioctl(write_, FIONREAD, &n) == 0 ? n : 0;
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

} // namespace harness
