#include "bench/door_figures.h"

#include "bench/cpu_pinning.h"
#include "bench/door_node.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

const std::string MenuPromptEnd = "\x1b[0;1;37;40m ? ";
// The end of the pause prompt after the message: "]" in green, "-" in yellow.
const std::string PauseEnd = "continue\x1b[0;1;32;40m]\x1b[0;1;33;40m-";

double Median(std::vector<double> v) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// 25 lines of 79 columns each, with colour codes, as the editor stores them.
std::string FullColouredMessage() {
    std::string msg = "John Doe #7 on 12-21-24 at 10:00:00\x01\r\n \r\n";
    for (int line = 1; line <= 23; ++line) {
        std::string text;
        for (int word = 0; text.size() < 70; ++word) {
            text += '\x03';
            text += static_cast<char>((line + word) % 10);
            text += "word" + std::to_string(word) + " ";
        }
        msg += text.substr(0, 76) + "\x01\r\n";
    }
    return msg;
}

// Reads the line into `into` until `needle` is in it; false on time-out.
bool ReadUntil(int fd, std::string& into, std::string_view needle) {
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (into.find(needle) == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (Clock::now() >= deadline || poll(&p, 1, 1000) < 0) {
            return false;
        }
        char buf[8192];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) {
            return false;
        }
        into.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

// One R at the menu: the time until the pause prompt has come, and the
// bytes the door sent for it; then any key for the menu again.
bool ReadRound(DoorNode& door, double& us, std::string& bytes) {
    char key = 'R';
    bytes.clear();
    auto t0 = Clock::now();
    if (write(door.Line(), &key, 1) != 1 || !ReadUntil(door.Line(), bytes, PauseEnd)) {
        return false;
    }
    us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    bytes.erase(bytes.find(PauseEnd) + PauseEnd.size());
    char any = ' ';
    std::string rest;
    return write(door.Line(), &any, 1) == 1 && ReadUntil(door.Line(), rest, MenuPromptEnd);
}

// A process that, for each byte it gets, writes the block in one write.
struct RawWriter {
    int fd = -1;
    int pid = -1;
    explicit RawWriter(const std::string& block) {
        int sv[2];
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv);
        pid = fork();
        if (pid == 0) {
            PinMeasured();
            // Only its own end stays open here: a door's line or the other
            // end of this pair held by this process would never close.
            for (int other = 3; other < 1024; ++other) {
                if (other != sv[1]) {
                    close(other);
                }
            }
            char b;
            while (read(sv[1], &b, 1) == 1) {
                std::string_view rest = block;
                while (!rest.empty()) {
                    ssize_t n = write(sv[1], rest.data(), rest.size());
                    if (n <= 0) {
                        _exit(1);
                    }
                    rest.remove_prefix(static_cast<std::size_t>(n));
                }
            }
            _exit(0);
        }
        close(sv[1]);
        fd = sv[0];
    }
    ~RawWriter() {
        close(fd);
        waitpid(pid, nullptr, 0);
    }
    double Round(std::size_t size) const {
        char b = 'R';
        std::string got;
        auto t0 = Clock::now();
        if (write(fd, &b, 1) != 1) {
            return -1;
        }
        while (got.size() < size) {
            char buf[8192];
            ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) {
                return -1;
            }
            got.append(buf, static_cast<std::size_t>(n));
        }
        return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    }
};

} // namespace

StartFigure TimeToFirstLineByte(int runs) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        DoorNode door;
        pollfd p{door.Line(), POLLIN, 0};
        if (poll(&p, 1, 10000) != 1) {
            continue;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    StartFigure f;
    f.runs = static_cast<int>(ms.size());
    if (!ms.empty()) {
        f.medianMs = Median(ms);
        f.minMs = *std::min_element(ms.begin(), ms.end());
        f.maxMs = *std::max_element(ms.begin(), ms.end());
    }
    return f;
}

SendFigure TimeToSendMessage(int rounds) {
    SendFigure f;
    DoorNode buffered(true);
    DoorNode unbuffered(false);
    for (DoorNode* d : {&buffered, &unbuffered}) {
        std::ofstream(d->Dir() + "/gfiles/auto.msg", std::ios::binary) << FullColouredMessage();
        if (!d->Await(MenuPromptEnd, std::chrono::seconds(10))) {
            return f;
        }
        d->Pending().clear();
    }
    // A first round of each gives the bytes the raw writer sends and warms
    // both doors; then each round measures the three one after another, so
    // that the reference sees the same machine as the doors.
    std::string bytes;
    double us = 0;
    for (DoorNode* d : {&unbuffered, &buffered}) {
        if (!ReadRound(*d, us, bytes)) {
            return f;
        }
    }
    RawWriter raw(bytes);
    if (raw.Round(bytes.size()) < 0) {
        return f;
    }
    std::vector<double> on, off, plain;
    std::string again;
    for (int i = 0; i < rounds; ++i) {
        if (!ReadRound(buffered, us, again)) {
            return f;
        }
        on.push_back(us);
        if (!ReadRound(unbuffered, us, again)) {
            return f;
        }
        off.push_back(us);
        us = raw.Round(bytes.size());
        if (us < 0) {
            return f;
        }
        plain.push_back(us);
    }
    f.bufferedUs = Median(on);
    f.unbufferedUs = Median(off);
    f.rawUs = Median(plain);
    f.bytes = bytes.size();
    f.ok = true;
    return f;
}

WriteFigure WritesForMessage(bool outBuffered) {
    WriteFigure f;
    DoorNode door(outBuffered, true);
    std::ofstream(door.Dir() + "/gfiles/auto.msg", std::ios::binary) << FullColouredMessage();
    // Each packet is one write of the door's.
    struct Side {
        int fd;
        std::string bytes;
        int packets = 0;
    } sides[2] = {{door.Line(), {}, 0}, {door.Console(), {}, 0}};
    auto awaitBoth = [&](const std::string& needle) {
        auto deadline = Clock::now() + std::chrono::seconds(10);
        while (sides[0].bytes.find(needle) == std::string::npos ||
               sides[1].bytes.find(needle) == std::string::npos) {
            pollfd p[2] = {{sides[0].fd, POLLIN, 0}, {sides[1].fd, POLLIN, 0}};
            if (Clock::now() >= deadline || poll(p, 2, 1000) < 0) {
                return false;
            }
            for (Side& s : sides) {
                char buf[65536];
                for (ssize_t n; (n = recv(s.fd, buf, sizeof buf, MSG_DONTWAIT)) > 0;) {
                    s.bytes.append(buf, static_cast<std::size_t>(n));
                    ++s.packets;
                }
            }
        }
        return true;
    };
    if (!awaitBoth(MenuPromptEnd)) {
        return f;
    }
    for (Side& s : sides) {
        s.bytes.clear();
        s.packets = 0;
    }
    char key = 'R';
    if (write(door.Line(), &key, 1) != 1 || !awaitBoth(PauseEnd)) {
        return f;
    }
    f.lineWrites = sides[0].packets;
    f.lineBytes = sides[0].bytes.size();
    f.consoleWrites = sides[1].packets;
    f.consoleBytes = sides[1].bytes.size();
    f.ok = true;
    return f;
}

long BaselinePeakKiB() {
    int pid = fork();
    if (pid == 0) {
        PinMeasured();
        execl(TOVRI_BASELINE_PATH, TOVRI_BASELINE_PATH, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return -1;
    }
    return usage.ru_maxrss;
}

} // namespace bench
