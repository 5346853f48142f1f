#include "bench/door_figures.h"

#include "bench/cpu_pinning.h"
#include "bench/door_node.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace bench {

const std::string MenuPromptEnd = "\x1b[0;1;37;40m ? ";
// "]" in green, "-" in yellow.
const std::string PauseEnd = "continue\x1b[0;1;32;40m]\x1b[0;1;33;40m-";

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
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

bool Send(int fd, char key) {
    return write(fd, &key, 1) == 1;
}

// A call at its menu with the full message in its gfiles directory.
bool AtTheMenu(DoorNode& call) {
    call.Node().WriteGfile("auto.msg", FullColouredMessage());
    if (!call.Await(MenuPromptEnd, std::chrono::seconds(10))) {
        return false;
    }
    call.Pending().clear();
    return true;
}

// One R at the menu: the time until the pause prompt has come, and the
// bytes the door sent for it; then any key for the menu again.
bool ReadRound(DoorNode& door, double& us, std::string& bytes) {
    bytes.clear();
    auto t0 = Clock::now();
    if (!Send(door.Line(), 'R') || !ReadUntil(door.Line(), bytes, PauseEnd)) {
        return false;
    }
    us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    bytes.erase(bytes.find(PauseEnd) + PauseEnd.size());
    std::string rest;
    return Send(door.Line(), ' ') && ReadUntil(door.Line(), rest, MenuPromptEnd);
}

// A whole R round, its bytes kept when asked for: the screen up to the
// pause, and the menu after it.
bool FullRound(DoorNode& call, RoundBytes* bytes = nullptr) {
    std::string screen;
    std::string menu;
    if (!Send(call.Line(), 'R') || !ReadUntil(call.Line(), screen, PauseEnd) ||
        !Send(call.Line(), ' ') || !ReadUntil(call.Line(), menu, MenuPromptEnd)) {
        return false;
    }
    if (bytes != nullptr) {
        *bytes = {screen, menu};
    }
    return true;
}

// The floor program's files in `dir`, of the bytes of a door's round.
bool FloorFiles(const harness::NodeDir& dir, const RoundBytes& round, CallSetup& floor) {
    if (round.screen.empty() || round.menu.empty()) {
        return false;
    }
    dir.Write("screen", round.screen);
    dir.Write("menu", round.menu);
    floor.Floor(dir / "screen", dir / "menu");
    return true;
}

// The CPU of one whole round, in nanoseconds; -1 on failure.
long long RoundCpuNs(DoorNode& call) {
    long long before = CpuNs(call.Pid());
    if (!FullRound(call)) {
        return -1;
    }
    return CpuNs(call.Pid()) - before;
}

// A program in PATH, or "".
std::string InPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::string candidate = dir + "/" + name;
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return "";
}

// The largest count of system calls a whole R round took in a trace: from
// the one after that which took the caller's R to the second that waited
// for longer than no time (the pause, then the menu), both counted.
int LargestRound(const std::string& trace) {
    std::ifstream in(trace);
    int largest = 0;
    int count = -1; // -1: outside a round
    int waits = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("recvfrom(", 0) == 0 && line.find("\"R\"") != std::string::npos) {
            count = 0;
            waits = 0;
            continue;
        }
        if (count < 0 || line.empty() || line.rfind("+++", 0) == 0) {
            continue;
        }
        ++count;
        if (line.rfind("poll(", 0) == 0) {
            std::size_t close = line.find(") = ");
            std::size_t comma = line.rfind(", ", close);
            if (comma != std::string::npos && line.substr(comma + 2, close - comma - 2) != "0" &&
                ++waits == 2) {
                largest = std::max(largest, count);
                count = -1;
            }
        }
    }
    return largest;
}

// A process that, for each byte it gets, writes the block in one write.
struct RawWriter {
    int fd = -1;
    harness::Child child;
    explicit RawWriter(const std::string& block) {
        int sv[2];
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv);
        harness::ChildSetup setup;
        setup.nullStdio = true;
        child = harness::StartBody(setup, [&] {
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
        });
        close(sv[1]);
        fd = sv[0];
    }
    ~RawWriter() {
        close(fd);
        child.Wait(std::chrono::seconds(5));
    }
    double Round(std::size_t size) const {
        std::string got;
        auto t0 = Clock::now();
        if (!Send(fd, 'R')) {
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

RoundFigure CpuPerRound(int blocks, int roundsPerBlock) {
    RoundFigure f;
    DoorNode door;
    DoorNode plain(CallSetup().Plain());
    DoorNode utf8(CallSetup().Utf8());
    RoundBytes doorBytes;
    RoundBytes plainBytes;
    if (!AtTheMenu(door) || !AtTheMenu(plain) || !AtTheMenu(utf8) || !FullRound(door, &doorBytes) ||
        !FullRound(plain, &plainBytes) || !FullRound(utf8)) {
        return f;
    }
    f.sameBytes = doorBytes.screen == plainBytes.screen && doorBytes.menu == plainBytes.menu;
    harness::NodeDir files;
    CallSetup floorSetup;
    if (!FloorFiles(files, doorBytes, floorSetup)) {
        return f;
    }
    DoorNode floor(floorSetup);
    if (!AtTheMenu(floor) || !FullRound(floor)) {
        return f;
    }
    // Each round the four take their turns in a new order, so that none is
    // always the one that finds the caches as another left them.
    enum { Door, Floor, Plain, Utf8, Subjects };
    DoorNode* subjects[Subjects] = {&door, &floor, &plain, &utf8};
    std::vector<double> us[Subjects];
    std::vector<double> floorRatios, plainRatios, utf8Ratios;
    std::mt19937 shuffle(std::random_device{}());
    for (int b = 0; b < blocks; ++b) {
        long long ns[Subjects] = {};
        for (int r = 0; r < roundsPerBlock; ++r) {
            int order[Subjects] = {Door, Floor, Plain, Utf8};
            std::shuffle(std::begin(order), std::end(order), shuffle);
            for (int s : order) {
                long long n = RoundCpuNs(*subjects[s]);
                if (n <= 0) {
                    return f;
                }
                ns[s] += n;
            }
        }
        for (int s = 0; s < Subjects; ++s) {
            us[s].push_back(static_cast<double>(ns[s]) / 1000.0 / roundsPerBlock);
        }
        floorRatios.push_back(us[Door].back() / us[Floor].back());
        plainRatios.push_back(us[Door].back() / us[Plain].back());
        utf8Ratios.push_back(us[Utf8].back() / us[Door].back());
    }
    f.doorUs = Median(us[Door]);
    f.floorUs = Median(us[Floor]);
    f.plainUs = Median(us[Plain]);
    f.utf8Us = Median(us[Utf8]);
    f.floorRatio = Median(floorRatios);
    f.plainRatio = Median(plainRatios);
    f.utf8Ratio = Median(utf8Ratios);
    f.ok = true;
    return f;
}

SyscallFigure SyscallsPerRound(int rounds) {
    SyscallFigure f;
    std::string strace = InPath("strace");
    if (strace.empty()) {
        return f;
    }
    harness::NodeDir traces;
    CallSetup setups[3] = {CallSetup(), CallSetup(), CallSetup().Plain()};
    int* counts[3] = {&f.door, &f.floor, &f.plain};
    const char* names[3] = {"door", "floor", "plain"};
    for (int i = 0; i < 3; ++i) {
        std::string trace = traces / names[i];
        {
            DoorNode call(setups[i].RunBy({strace, "-qq", "-o", trace}));
            RoundBytes bytes;
            if (!AtTheMenu(call)) {
                return f;
            }
            for (int r = 0; r < rounds; ++r) {
                if (!FullRound(call, &bytes)) {
                    return f;
                }
            }
            // The floor is handed the bytes of the door's rounds.
            if (i == 0 && !FloorFiles(traces, bytes, setups[1])) {
                return f;
            }
            call.HangUpAndWait();
        }
        *counts[i] = LargestRound(trace);
    }
    f.ok = f.door > 0 && f.floor > 0 && f.plain > 0;
    return f;
}

bool RoundsUnder(std::vector<std::string> program, int rounds) {
    if (program.front().find('/') == std::string::npos) {
        program.front() = InPath(program.front());
        if (program.front().empty()) {
            return false;
        }
    }
    DoorNode call(CallSetup().RunBy(program));
    if (!AtTheMenu(call)) {
        return false;
    }
    for (int r = 0; r < rounds; ++r) {
        if (!FullRound(call)) {
            return false;
        }
    }
    call.HangUpAndWait();
    return true;
}

SendFigure TimeToSendMessage(int rounds) {
    SendFigure f;
    DoorNode buffered(CallSetup().Buffered());
    DoorNode unbuffered;
    for (DoorNode* d : {&buffered, &unbuffered}) {
        if (!AtTheMenu(*d)) {
            return f;
        }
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
    DoorNode door(CallSetup().Buffered(outBuffered).Packets());
    door.Node().WriteGfile("auto.msg", FullColouredMessage());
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
    if (!Send(door.Line(), 'R') || !awaitBoth(PauseEnd)) {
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
    harness::ChildSetup setup;
    setup.nullStdio = true;
    harness::Child empty = harness::StartProgram(setup, TOVRI_BASELINE_PATH, {}, {});
    PinProcess(empty.Pid());
    if (empty.Wait(std::chrono::seconds(10)) != 0) {
        return -1;
    }
    return empty.Usage().ru_maxrss;
}

} // namespace bench
