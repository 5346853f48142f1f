// A pseudo-terminal for the tests: the test holds the master side, the
// terminal's keyboard and screen, and gives the slave side to a child as
// its terminal. The test holds the slave too, so the terminal's modes can be
// read after the child has gone, and the master sees no hang-up until the
// test closes both.
#pragma once

#include "tests/harness/child.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <termios.h>
#include <vector>

namespace harness {

class Pty {
  public:
    // 25 rows of 80 columns; both sides close-on-exec, the master non-blocking.
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    int Master() const { return master_; }
    int Slave() const { return slave_; }
    // The slave's path.
    const std::string& Name() const { return name_; }

    termios Modes() const;
    void SetModes(const termios& modes);
    // No processing: the child's bytes arrive exactly as written.
    void MakeRaw();
    // The modes a host leaves a pty in: line editing, echo, CR to LF, the
    // eighth bit stripped, LF to CR LF, and odd VMIN and VTIME.
    void Cook();
    void CloseMaster();
    void CloseSlave();

    // Types at the terminal.
    void Send(std::string_view bytes);
    // Reads what has come, waiting up to `ms` for it; whether anything came.
    bool Pump(int ms);
    // Everything the child has written to the terminal so far.
    const std::string& Screen();
    // Waits until `needle` has come, at or after offset `from` of the
    // screen's bytes; false on time-out.
    bool Await(std::string_view needle,
               std::chrono::milliseconds timeout = std::chrono::seconds(10), std::size_t from = 0);

    // Runs `body` in a child whose descriptors `fds` are the slave and whose
    // controlling terminal it is.
    void Fork(const std::vector<int>& fds, const std::function<void()>& body);
    // The exit code of that child (-1 when it had to be killed at the time-out).
    int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void Signal(int sig) { child_.Signal(sig); }

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string name_;
    std::string screen_;
    Child child_;
};

// The parts of two terminal modes that a program changes for its run, by
// name where they differ; empty when they are the same.
std::string ModesDiff(const termios& a, const termios& b);

inline bool SameModes(const termios& a, const termios& b) {
    return ModesDiff(a, b).empty();
}

} // namespace harness
