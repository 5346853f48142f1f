// The door run with its local console on a pseudo-terminal, the way a
// sysop runs it at a terminal: standard input, output and error on the
// pty, the caller's line on descriptor 3 (one end of a socketpair). The
// test keeps the pty open, so it can read the terminal's modes after the
// door has gone.
#pragma once

#include "tests/harness/caller_harness.h"

#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <termios.h>

namespace harness {

struct PtyStartOptions {
    std::string directory;
    LineKind line = LineKind::Fd;           // None: no line bound
    std::map<std::string, std::string> env; // added to the environment
    bool utf8 = true;                       // LC_ALL=C.UTF-8, else LC_ALL=C
};

class PtyProgram {
  public:
    explicit PtyProgram(const PtyStartOptions& options);
    ~PtyProgram();
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    void SendLine(std::string_view bytes);
    void SendLocal(std::string_view bytes); // the sysop types at the terminal
    void HangUp();
    void Signal(int sig);

    bool AwaitLine(std::string_view needle, std::chrono::milliseconds timeout = 10s);
    // The same, for `needle` coming at or after offset `from` of the line's bytes.
    bool AwaitLineFrom(std::size_t from, std::string_view needle,
                       std::chrono::milliseconds timeout = 10s);
    bool AwaitLocal(std::string_view needle, std::chrono::milliseconds timeout = 10s);
    // The exit code (-1 on time-out, after which it is killed; 128 + n for a signal).
    int Wait(std::chrono::milliseconds timeout = 20s);

    const std::string& LineBytes() const { return line_; }
    const std::string& LocalBytes() const { return local_; }
    // The terminal's modes now, and as they were before the door started.
    termios Modes() const;
    const termios& ModesAtStart() const { return start_; }
    int Pid() const { return pid_; }

  private:
    void Pump(int ms);
    bool Await(const std::string& which, std::size_t from, std::string_view needle,
               std::chrono::milliseconds timeout);
    void Reap(bool block);

    int pid_ = -1;
    int master_ = -1;
    int slave_ = -1;
    int lineFd_ = -1;
    bool exited_ = false;
    int status_ = 0;
    termios start_{};
    std::string line_;
    std::string local_;
};

// The parts of two terminal modes that the door changes for its run: equal
// gives an empty text, otherwise the fields that differ.
std::string ModesDiff(const termios& a, const termios& b);

} // namespace harness
