// `make bench`: what the door costs while a caller idles at the main menu,
// and how fast a caller's key comes back echoed, next to a plain echo
// between two processes over a socketpair measured in the same run.
//
// TOVRI_BENCH_IDLE_SECONDS sets the idle time (30 by default).
#include "bench/cpu_pinning.h"
#include "bench/door_node.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const std::string MenuPromptEnd = "\x1b[0;1;37;40m ? ";
constexpr int Blocks = 20;
constexpr int RoundsPerBlock = 100;
constexpr int WarmUpRounds = 50;

// CPU time the process has run, in nanoseconds (the scheduler's own count,
// finer than the tick-based times of /proc/PID/stat).
long long CpuNs(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    long long ns = -1;
    in >> ns;
    return ns;
}

long long VoluntarySwitches(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
            return std::atoll(line.c_str() + line.find(':') + 1);
        }
    }
    return -1;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    auto i = static_cast<std::size_t>(p / 100.0 * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

double MicrosSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

// A process that sends back every byte it gets.
struct PlainEcho {
    int fd = -1;
    int pid = -1;
    PlainEcho() {
        int sv[2];
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv);
        pid = fork();
        if (pid == 0) {
            bench::PinMeasured();
            // Nothing else of the benchmark stays open here: a door's line
            // held by this process would never hang up.
            for (int fd = 3; fd < 1024; ++fd) {
                if (fd != sv[1]) {
                    close(fd);
                }
            }
            char b;
            while (read(sv[1], &b, 1) == 1) {
                if (write(sv[1], &b, 1) != 1) {
                    break;
                }
            }
            _exit(0);
        }
        close(sv[1]);
        fd = sv[0];
    }
    ~PlainEcho() {
        close(fd);
        waitpid(pid, nullptr, 0);
    }
    double Round() const {
        char b = 'r';
        auto t0 = Clock::now();
        if (write(fd, &b, 1) != 1) {
            return -1;
        }
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, 5000);
        if (read(fd, &b, 1) != 1) {
            return -1;
        }
        return MicrosSince(t0);
    }
};

// One key at the menu: the time until its echo arrives, then the menu is
// read through to its prompt again (a key asked for on the way is given).
double DoorRound(bench::DoorNode& door) {
    char key = 'r';
    auto t0 = Clock::now();
    if (write(door.Line(), &key, 1) != 1) {
        return -1;
    }
    if (!door.Await("R", std::chrono::seconds(5))) {
        return -1;
    }
    double us = MicrosSince(t0);
    for (int i = 0; i < 10; ++i) {
        if (door.Await(MenuPromptEnd, std::chrono::milliseconds(500))) {
            return us;
        }
        if (door.Pending().find("Press any key") != std::string::npos) {
            door.Pending().clear();
            char any = ' ';
            if (write(door.Line(), &any, 1) != 1) {
                return -1;
            }
        }
    }
    return -1;
}

// A door in the editor's line entry, where a typed key comes back as itself.
bool StartTyping(bench::DoorNode& door) {
    char w = 'w';
    return door.Await(MenuPromptEnd, std::chrono::seconds(10)) && write(door.Line(), &w, 1) == 1 &&
           door.Await("\xc4\r\n", std::chrono::seconds(10)); // the rule under the opening text
}

// One key typed in the editor, a letter or a backspace by turns, so the
// line never fills: the time until its echo begins, then the rest of it.
double TypingRound(bench::DoorNode& door, int n) {
    const bool rubOut = n % 2 == 1;
    char key = rubOut ? '\b' : 'a';
    auto t0 = Clock::now();
    if (write(door.Line(), &key, 1) != 1 ||
        !door.Await(std::string_view(&key, 1), std::chrono::seconds(5))) {
        return -1;
    }
    double us = MicrosSince(t0);
    if (rubOut && !door.Await(" \b", std::chrono::seconds(5))) {
        return -1;
    }
    return us;
}

const char* Verdict(bool ok) {
    return ok ? "met" : "MISSED";
}

struct Latency {
    double p50 = 0;
    double p99 = 0;
};

Latency Summary(const std::vector<double>& us) {
    return {Percentile(us, 50), Percentile(us, 99)};
}

double CpuSeconds(const rusage& u) {
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// One way of measuring a door's echo, with its samples.
struct Measured {
    const char* name;
    bench::DoorNode* door;
    double (*round)(bench::DoorNode&, int);
    bool judged; // the key-to-echo goal applies (a key echoed as itself)
    std::vector<double> us;
};

double MenuRound(bench::DoorNode& door, int) {
    return DoorRound(door);
}

} // namespace

int main() {
    int idleSeconds = 30;
    if (const char* s = std::getenv("TOVRI_BENCH_IDLE_SECONDS"); s != nullptr && std::atoi(s) > 0) {
        idleSeconds = std::atoi(s);
    }
    bool pinned = bench::PinBenchmark();
    // First, so that it holds nothing of the doors.
    PlainEcho plain;
    bench::DoorNode typing;               // OUTBUFF unset: each byte waits for the one before
    bench::DoorNode typingBuffered(true); // OUTBUFF=ON
    bench::DoorNode menu;
    bench::DoorNode menuBuffered(true);
    if (!StartTyping(typing) || !StartTyping(typingBuffered) ||
        !menu.Await(MenuPromptEnd, std::chrono::seconds(10)) ||
        !menuBuffered.Await(MenuPromptEnd, std::chrono::seconds(10))) {
        std::fprintf(stderr, "a door never showed its menu or its editor\n");
        return 1;
    }

    std::printf("Idling at the main menu for %d s ...\n", idleSeconds);
    std::fflush(stdout);
    long long cpu0 = CpuNs(menu.Pid());
    long long sw0 = VoluntarySwitches(menu.Pid());
    auto t0 = Clock::now();
    std::time_t wall0 = std::time(nullptr);
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    double idleS = std::chrono::duration<double>(Clock::now() - t0).count();
    long long cpu1 = CpuNs(menu.Pid());
    long long sw1 = VoluntarySwitches(menu.Pid());
    std::time_t wall1 = std::time(nullptr);
    // The door may wake once at each minute boundary the window holds.
    long long boundaries = static_cast<long long>(wall1 / 60 - wall0 / 60);
    double cpuPercent = static_cast<double>(cpu1 - cpu0) / 1e9 / idleS * 100.0;
    long long wakeups = sw1 - sw0;

    std::printf("Key-to-echo over a socketpair, %d rounds each, interleaved ...\n",
                Blocks * RoundsPerBlock);
    std::fflush(stdout);
    Measured doors[] = {
        {"typed key in the editor", &typing, TypingRound, true, {}},
        {"typed key in the editor, OUTBUFF=ON", &typingBuffered, TypingRound, true, {}},
        {"menu choice (colour sequence first)", &menu, MenuRound, false, {}},
        {"menu choice, OUTBUFF=ON", &menuBuffered, MenuRound, false, {}},
    };
    std::vector<double> plainUs;
    int n = 0;
    for (int i = 0; i < WarmUpRounds; ++i, ++n) {
        plain.Round();
        for (Measured& m : doors) {
            m.round(*m.door, n);
        }
    }
    for (int b = 0; b < Blocks; ++b) {
        for (int i = 0; i < RoundsPerBlock; ++i) {
            plainUs.push_back(plain.Round());
        }
        for (Measured& m : doors) {
            for (int i = 0; i < RoundsPerBlock; ++i) {
                double us = m.round(*m.door, n + i);
                if (us < 0) {
                    std::fprintf(stderr, "a door stopped answering (%s)\n", m.name);
                    return 1;
                }
                m.us.push_back(us);
            }
        }
        n += RoundsPerBlock;
    }
    if (std::getenv("TOVRI_BENCH_SPREAD") != nullptr) {
        std::printf("%-38s", "plain");
        for (double q : {10.0, 50.0, 90.0, 99.0, 99.9}) {
            std::printf(" p%-4g %7.1f", q, Percentile(plainUs, q));
        }
        std::printf("\n");
        for (const Measured& m : doors) {
            std::printf("%-38s", m.name);
            for (double q : {10.0, 50.0, 90.0, 99.0, 99.9}) {
                std::printf(" p%-4g %7.1f", q, Percentile(m.us, q));
            }
            std::printf("\n");
        }
    }
    int codes[4];
    double cpu[4];
    for (int i = 0; i < 4; ++i) {
        rusage usage{};
        codes[i] = doors[i].door->HangUpAndWait(usage);
        cpu[i] = CpuSeconds(usage);
    }

    Latency p = Summary(plainUs);
    bool cpuOk = cpuPercent < 0.01;
    bool wakeOk = wakeups <= std::max(boundaries, 1LL);
    char goal[64];
    std::snprintf(goal, sizeof goal, "<= %.1f (1.5 x plain)", 1.5 * p.p99);
    char wakeGoal[64];
    std::snprintf(wakeGoal, sizeof wakeGoal, "<= %lld (one a minute)", std::max(boundaries, 1LL));

    std::printf("\n%-50s %11s %24s %7s\n", "measure", "result", "goal", "");
    std::printf("%-50s %10.4f%% %24s %7s\n", "idle at the menu: CPU, share of one core", cpuPercent,
                "< 0.01%", Verdict(cpuOk));
    std::printf("%-50s %11lld %24s %7s\n", "idle at the menu: wake-ups (voluntary switches)",
                wakeups, wakeGoal, Verdict(wakeOk));
    std::printf("%-50s %11lld\n", "  minute boundaries in the idle window", boundaries);
    std::printf("%-50s %11.1f\n", "plain socketpair echo p50, us", p.p50);
    std::printf("%-50s %11.1f\n", "plain socketpair echo p99, us", p.p99);
    for (const Measured& m : doors) {
        Latency d = Summary(m.us);
        std::printf("%-50s %11.1f\n", (std::string(m.name) + ": p50, us").c_str(), d.p50);
        if (m.judged) {
            std::printf("%-50s %11.1f %24s %7s\n", (std::string(m.name) + ": p99, us").c_str(),
                        d.p99, goal, Verdict(d.p99 <= 1.5 * p.p99));
        } else {
            std::printf("%-50s %11.1f\n", (std::string(m.name) + ": p99, us").c_str(), d.p99);
        }
        std::printf("%-50s %10.2fx\n", "  p99 against the plain echo", d.p99 / p.p99);
    }
    std::printf("\n%s\n", pinned ? "The benchmark ran on one CPU, the doors and the plain echo "
                                   "on another."
                                 : "Only one CPU: nothing was pinned.");
    std::printf("OUTBUFF unset, each byte is handed to the kernel after the one before (the "
                "unbuffered\ndefault); with OUTBUFF=ON a text leaves in one piece. A menu choice "
                "is echoed after a\n12-byte colour sequence, a key typed in the editor alone.\n");
    std::printf("After the hang-up the doors ended with %d %d %d %d (1: carrier lost); their "
                "whole runs\nused %.3f %.3f %.3f %.3f s of CPU.\n",
                codes[0], codes[1], codes[2], codes[3], cpu[0], cpu[1], cpu[2], cpu[3]);
    return 0;
}
