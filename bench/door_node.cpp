/*
 * Starts one program as a host starts a door, its line on descriptor 3 and a pipe for its
 * keyboard, and lets a benchmark play the caller. The constructor lays out the node, launches the
 * program and keeps the far ends. Await collects the line in pending_, where bytes past a match
 * wait for the next call. HangUpAndWait closes the line and waits; the destructor kills instead.
 */
#include "bench/door_node.h"

#include "bench/cpu_pinning.h"

#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace bench {

DoorNode::DoorNode(const CallSetup& setup) {
    harness::Caller caller;
    caller.bbsName = "BENCH BBS";
    caller.baud = "38400 BAUD,N,8,1";
    caller.graphics = "1";
    caller.timeLeft = "600";
    node_.DropFiles(caller).Gfiles();

    int sock[2];
    int in[2];
    int out[2] = {-1, -1};
    // Close-on-exec keeps the caller's end out of the program: a copy held there would hide the
    // hang-up that closing line_ makes.
    int type = (setup.packets ? SOCK_SEQPACKET : SOCK_STREAM) | SOCK_CLOEXEC;
    if (socketpair(AF_UNIX, type, 0, sock) != 0 || pipe2(in, O_CLOEXEC) != 0 ||
        (setup.packets && socketpair(AF_UNIX, type, 0, out) != 0)) {
        throw std::runtime_error("socketpair failed");
    }
    harness::ChildSetup child;
    child.directory = node_.ProgramDir();
    child.nullStdio = true;
    child.fds = {{0, in[0]}, {3, sock[1]}};
    if (setup.packets) {
        child.fds[1] = out[1];
    }
    std::map<std::string, std::string> env = harness::DoorEnvironment();
    env["FOSSIL_COM1"] = "fd:3";
    if (setup.outBuffered) {
        env["OUTBUFF"] = "ON";
    }
    if (setup.utf8) {
        env["FOSSIL_CHARSET"] = "UTF-8";
    }
    env.erase("LD_PRELOAD");
    env.erase("FAKETIME");
    std::string program = setup.plain ? TOVRI_PLAIN_PATH : TOVRI_DOOR_PATH;
    std::vector<std::string> args;
    if (setup.plain) {
        args.emplace_back(MenuBbsName);
    } else if (!setup.floorBytes.empty()) {
        program = TOVRI_FLOOR_PATH;
        args = setup.floorBytes;
    }
    // The program moves behind the wrapper's own arguments: {strace, -qq, -o, t} around the door
    // runs strace with -qq -o t door. Pid() is then the wrapper's.
    if (!setup.wrapper.empty()) {
        args.insert(args.begin(), program);
        args.insert(args.begin(), setup.wrapper.begin() + 1, setup.wrapper.end());
        program = setup.wrapper.front();
    }
    child_ = harness::StartProgram(child, program, args, env);
    PinProcess(child_.Pid());
    close(sock[1]);
    close(in[0]);
    if (setup.packets) {
        close(out[1]);
        console_ = out[0];
    }
    line_ = sock[0];
    stdin_ = in[1]; // held open: the sysop's keyboard stays quiet
}

DoorNode::~DoorNode() {
    child_.Kill();
    for (int fd : {line_, console_, stdin_}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

bool DoorNode::Await(std::string_view needle, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto at = pending_.find(needle);
        if (at != std::string::npos) {
            pending_.erase(0, at + needle.size());
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd p{line_, POLLIN, 0};
        // A time-out or an interrupted poll goes round again, and the deadline check above
        // decides.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char buf[8192];
        ssize_t n = read(line_, buf, sizeof buf);
        if (n <= 0) {
            return false;
        }
        pending_.append(buf, static_cast<size_t>(n));
    }
}

int DoorNode::HangUpAndWait() {
    close(line_);
    // Keeps the destructor from closing this number again, when another file may have it.
    line_ = -1;
    return child_.Wait(std::chrono::seconds(30));
}

long long CpuNs(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    // Stays -1 when the file cannot be opened, as for a process that is gone.
    long long ns = -1;
    in >> ns;
    return ns;
}

} // namespace bench
