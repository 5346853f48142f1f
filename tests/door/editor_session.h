// Runs editor routines inside the test process in local mode: keys go to
// the door's standard input through a pipe, and the local copy that the
// door writes to standard output is captured.
#pragma once

#include "door/auto_msg.h"
#include "door/editor.h"
#include "door/editor_buffer.h"
#include "door/editor_enter_line.h"
#include "doorkit/caller_info.h"
#include "doorkit/door_state.h"
#include "host/local_keyboard.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

namespace editor_test {

// The write end of the pipe that stands in for the keyboard. It stays open
// for the whole run, so the keyboard never sees its end.
inline int KeyPipe() {
    static int writeEnd = [] {
        int fds[2];
        if (pipe(fds) != 0 || dup2(fds[0], STDIN_FILENO) < 0) {
            throw std::runtime_error("cannot set up the key pipe");
        }
        close(fds[0]);
        return fds[1];
    }();
    return writeEnd;
}

// Resets the editor's and the I/O layer's state for a test in local mode,
// with no graphics, and throws away keys an earlier test left over.
class LocalSession {
  public:
    LocalSession() {
        KeyPipe();
        while (host::LocalKeyAvailable()) {
            host::LocalReadKey();
        }
        CallerInfo.LocalMode = true;
        CallerInfo.Graphics = false;
        DoorState = DoorStateRecord{};
        MsgColor = ColorAttr{0, 7, 0};
        ShownChars = 0;
        LineCount = 0;
        WrapCarry.clear();
        StoreLine = true;
        OpenMenu = false;
        SaveNow = false;
    }

    void Keys(std::string_view bytes) {
        if (write(KeyPipe(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            throw std::runtime_error("cannot write keys");
        }
    }

    // Runs `work` and returns the local copy it wrote. Standard output is
    // the test's own again before any check reports.
    template <typename Work> std::string Run(Work&& work) {
        std::fflush(stdout);
        int saved = dup(STDOUT_FILENO);
        int capture = memfd_create("local-copy", 0);
        if (saved < 0 || capture < 0 || dup2(capture, STDOUT_FILENO) < 0) {
            throw std::runtime_error("cannot capture standard output");
        }
        work();
        dup2(saved, STDOUT_FILENO);
        close(saved);
        std::string out;
        char buf[4096];
        for (off_t at = 0;;) {
            ssize_t n = pread(capture, buf, sizeof buf, at);
            if (n <= 0) {
                break;
            }
            out.append(buf, static_cast<std::size_t>(n));
            at += n;
        }
        close(capture);
        return out;
    }

    bool KeysLeft() { return host::LocalKeyAvailable(); }
};

// A message line from readable pieces.
inline Str255 Bytes(std::string_view s) {
    return Str255(s);
}

} // namespace editor_test
