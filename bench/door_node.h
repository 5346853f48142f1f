// A call for the benchmarks: a node laid out by the harness's node builder
// with a remote caller on COM1 who has ANSI graphics, and a program started
// there by the harness's child launcher as a host starts the door, its
// line on one end of a socketpair. The program is the door, the plain
// program (bench/plain) that builds the same bytes with the same system
// calls for a round, or the floor (bench/floor) that makes only those
// system calls, the bytes ready.
#pragma once

#include "tests/harness/child.h"
#include "tests/harness/node.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

struct CallSetup {
    bool outBuffered = false; // OUTBUFF=ON
    bool utf8 = false;        // FOSSIL_CHARSET=UTF-8
    // The line and standard output are packet sockets, so each write the
    // program makes arrives as one packet (Console() is the far end of
    // standard output); otherwise the line is a stream socketpair and
    // standard output /dev/null.
    bool packets = false;
    bool plain = false; // the plain program instead of the door
    // The floor program instead of the door, handed the files of a round's
    // bytes: the screen up to the pause and the menu after it.
    std::vector<std::string> floorBytes;
    std::vector<std::string> wrapper; // a program that runs it (strace), with its arguments

    CallSetup& Buffered(bool on = true) {
        outBuffered = on;
        return *this;
    }
    CallSetup& Utf8() {
        utf8 = true;
        return *this;
    }
    CallSetup& Packets() {
        packets = true;
        return *this;
    }
    CallSetup& Plain(bool on = true) {
        plain = on;
        return *this;
    }
    CallSetup& Floor(std::string screenFile, std::string menuFile) {
        floorBytes = {std::move(screenFile), std::move(menuFile)};
        return *this;
    }
    CallSetup& RunBy(std::vector<std::string> program) {
        wrapper = std::move(program);
        return *this;
    }
};

// The BBS name of the node, as the door's menu shows it.
constexpr std::string_view MenuBbsName = "Bench Bbs";

class DoorNode {
  public:
    explicit DoorNode(const CallSetup& setup = {});
    ~DoorNode();
    DoorNode(const DoorNode&) = delete;
    DoorNode& operator=(const DoorNode&) = delete;

    int Pid() const { return child_.Pid(); }
    const harness::Node& Node() const { return node_; }
    int Line() const { return line_; }
    int Console() const { return console_; }
    // Reads the line until `needle` has arrived after what was read before;
    // false on time-out or when the line closed.
    bool Await(std::string_view needle, std::chrono::milliseconds timeout);
    // Everything read from the line since the last Await that succeeded.
    std::string& Pending() { return pending_; }
    // Hangs up and waits for the program: its exit code, and its use of the
    // system in Usage().
    int HangUpAndWait();
    const rusage& Usage() const { return child_.Usage(); }

  private:
    harness::Node node_;
    harness::Child child_;
    int line_ = -1;
    int console_ = -1;
    int stdin_ = -1;
    std::string pending_;
};

// CPU time the process has run, in nanoseconds (the scheduler's own count,
// finer than the tick-based times of /proc/PID/stat).
long long CpuNs(int pid);

} // namespace bench
