/*
 * Runs a door as a child process in a temporary directory of its own and talks to it over a
 * socketpair. The constructor writes the node's files, then forks and execs the door; Await
 * gathers what it sends in pending_ and consumes that up to each match. HangUpAndWait ends the run
 * by closing the line, the destructor by killing the child. Both rely on -1 in pid_ and the
 * descriptors meaning there is nothing left to reap or close.
 */
#include "bench/door_node.h"

#include "bench/cpu_pinning.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

namespace {

void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string DorInfo() {
    const char* lines[] = {"BENCH BBS",        "SYSOP", "PERSON", "COM1",
                           "38400 BAUD,N,8,1", "0",     "JOHN",   "DOE",
                           "SOMEWHERE, XX",    "1",     "100",    "600"};
    std::string out;
    for (const char* l : lines) {
        out += std::string(l) + "\r\n";
    }
    return out;
}

} // namespace

DoorNode::DoorNode(bool outBuffered, bool packets) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tovri4-bench-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    dir_ = buf.data();
    WriteFile(dir_ + "/dorinfo1.def", DorInfo());
    WriteFile(dir_ + "/exitinfo.bbs", std::string(476, '\0'));
    std::filesystem::create_directory(dir_ + "/gfiles");
    WriteFile(dir_ + "/tovri4.cfg", dir_ + "/gfiles/\r\n");

    int sock[2];
    int in[2];
    int out[2] = {-1, -1};
    // Close-on-exec keeps the benchmark's ends out of the door; a copy made by dup2 loses the flag
    // and survives the exec.
    int type = (packets ? SOCK_SEQPACKET : SOCK_STREAM) | SOCK_CLOEXEC;
    if (socketpair(AF_UNIX, type, 0, sock) != 0 || pipe2(in, O_CLOEXEC) != 0 ||
        (packets && socketpair(AF_UNIX, type, 0, out) != 0)) {
        throw std::runtime_error("socketpair failed");
    }
    pid_ = fork();
    if (pid_ == 0) {
        PinMeasured();
        dup2(in[0], 0);
        int null = open("/dev/null", O_WRONLY);
        dup2(packets ? out[1] : null, 1);
        dup2(null, 2);
        // Last of the copies, because 3 may be the number of a descriptor still needed above.
        dup2(sock[1], 3);
        if (chdir(dir_.c_str()) != 0) {
            _exit(126);
        }
        setenv("FOSSIL_COM1", "fd:3", 1);
        // Cleared so that the caller's environment can't change what is measured; OUTBUFF comes
        // back only on request.
        for (const char* v :
             {"FOSSIL_COM2", "FOSSIL_COM3", "FOSSIL_COM4", "OUTBUFF", "LD_PRELOAD", "FAKETIME"}) {
            unsetenv(v);
        }
        if (outBuffered) {
            setenv("OUTBUFF", "ON", 1);
        }
        execl(TOVRI_DOOR_PATH, TOVRI_DOOR_PATH, static_cast<char*>(nullptr));
        _exit(127);
    }
    // With this copy closed, the door's exit can show as end of file on the line.
    close(sock[1]);
    close(in[0]);
    if (packets) {
        close(out[1]);
        console_ = out[0];
    }
    line_ = sock[0];
    stdin_ = in[1]; // held open: the sysop's keyboard stays quiet
}

DoorNode::~DoorNode() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (line_ >= 0) {
        close(line_);
    }
    if (console_ >= 0) {
        close(console_);
    }
    if (stdin_ >= 0) {
        close(stdin_);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

// Searches pending_ before reading, so bytes that came with an earlier match still count. With
// "abRcd" pending, "R" leaves "cd". A time-out keeps everything unmatched in pending_.
bool DoorNode::Await(std::string_view needle, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto at = pending_.find(needle);
        if (at != std::string::npos) {
            pending_.erase(0, at + needle.size());
            return true;
        }
        // Rounds down to whole milliseconds: 0.7 ms left counts as 0 and ends the wait.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd p{line_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char buf[4096];
        ssize_t n = read(line_, buf, sizeof buf);
        if (n <= 0) {
            return false;
        }
        pending_.append(buf, static_cast<size_t>(n));
    }
}

// Blocks until the door exits by itself; -1 means that a signal ended it.
int DoorNode::HangUpAndWait(rusage& usage) {
    close(line_);
    line_ = -1;
    int status = 0;
    wait4(pid_, &status, 0, &usage);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace bench
