// A node directory with a remote caller on COM1 and the door started there
// with its line on one end of a socketpair, for the benchmarks.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <sys/resource.h>

namespace bench {

class DoorNode {
  public:
    // OUTBUFF=ON when `outBuffered`. With `packets` the line and standard
    // output are packet sockets, so each write the door makes arrives as
    // one packet (Console() is the far end of standard output); otherwise
    // the line is a stream socketpair and standard output /dev/null.
    explicit DoorNode(bool outBuffered = false, bool packets = false);
    ~DoorNode();
    DoorNode(const DoorNode&) = delete;
    DoorNode& operator=(const DoorNode&) = delete;

    int Pid() const { return pid_; }
    // The node directory (its gfiles directory is `Dir() + "/gfiles"`).
    const std::string& Dir() const { return dir_; }
    int Line() const { return line_; }
    int Console() const { return console_; }
    // Reads the line until `needle` has arrived after what was read before;
    // false on time-out or when the line closed.
    bool Await(std::string_view needle, std::chrono::milliseconds timeout);
    // Everything read from the line since the last Await that succeeded.
    std::string& Pending() { return pending_; }
    // Hangs up and waits for the door; its resource use comes back.
    int HangUpAndWait(rusage& usage);

  private:
    std::string dir_;
    int pid_ = -1;
    int line_ = -1;
    int console_ = -1;
    int stdin_ = -1;
    std::string pending_;
};

} // namespace bench
