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

} // namespace

int main() {
    int idleSeconds = 30;
    if (const char* s = std::getenv("TOVRI_BENCH_IDLE_SECONDS"); s != nullptr && std::atoi(s) > 0) {
        idleSeconds = std::atoi(s);
    }
    bool pinned = bench::PinBenchmark();
    // First, so that it holds nothing of the doors.
    PlainEcho plain;
    bench::DoorNode door; // OUTBUFF unset: each byte waits for the one before
    bench::DoorNode buffered(/*outBuffered=*/true); // OUTBUFF=ON
    if (!door.Await(MenuPromptEnd, std::chrono::seconds(10)) ||
        !buffered.Await(MenuPromptEnd, std::chrono::seconds(10))) {
        std::fprintf(stderr, "the door never showed its menu\n");
        return 1;
    }

    std::printf("Idling at the main menu for %d s ...\n", idleSeconds);
    std::fflush(stdout);
    long long cpu0 = CpuNs(door.Pid());
    long long sw0 = VoluntarySwitches(door.Pid());
    auto t0 = Clock::now();
    std::time_t wall0 = std::time(nullptr);
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    double idleS = std::chrono::duration<double>(Clock::now() - t0).count();
    long long cpu1 = CpuNs(door.Pid());
    long long sw1 = VoluntarySwitches(door.Pid());
    std::time_t wall1 = std::time(nullptr);
    // The door may wake once at each minute boundary the window holds.
    long long boundaries = static_cast<long long>(wall1 / 60 - wall0 / 60);
    double cpuPercent = static_cast<double>(cpu1 - cpu0) / 1e9 / idleS * 100.0;
    long long wakeups = sw1 - sw0;

    std::printf("Key-to-echo over a socketpair, %d rounds each, interleaved ...\n",
                Blocks * RoundsPerBlock);
    std::fflush(stdout);
    for (int i = 0; i < WarmUpRounds; ++i) {
        plain.Round();
        DoorRound(door);
        DoorRound(buffered);
    }
    std::vector<double> plainUs, doorUs, bufferedUs;
    for (int b = 0; b < Blocks; ++b) {
        for (int i = 0; i < RoundsPerBlock; ++i) {
            plainUs.push_back(plain.Round());
        }
        for (auto [node, into] : {std::pair{&door, &doorUs}, std::pair{&buffered, &bufferedUs}}) {
            for (int i = 0; i < RoundsPerBlock; ++i) {
                double us = DoorRound(*node);
                if (us < 0) {
                    std::fprintf(stderr, "the door stopped answering\n");
                    return 1;
                }
                into->push_back(us);
            }
        }
    }
    rusage usage{}, bufferedUsage{};
    int code = door.HangUpAndWait(usage);
    int bufferedCode = buffered.HangUpAndWait(bufferedUsage);

    Latency p = Summary(plainUs), d = Summary(doorUs), o = Summary(bufferedUs);
    if (std::getenv("TOVRI_BENCH_SPREAD") != nullptr) {
        for (auto [name, v] : {std::pair{"plain", &plainUs}, std::pair{"door", &doorUs},
                               std::pair{"buffered", &bufferedUs}}) {
            std::printf("%-9s", name);
            for (double q : {10.0, 50.0, 75.0, 90.0, 95.0, 98.0, 99.0, 99.5, 99.9}) {
                std::printf(" p%-4g %7.1f", q, Percentile(*v, q));
            }
            std::printf("\n");
        }
    }
    bool cpuOk = cpuPercent < 0.01;
    bool wakeOk = wakeups <= std::max(boundaries, 1LL);
    bool echoOk = d.p99 <= 1.5 * p.p99;
    bool bufferedOk = o.p99 <= 1.5 * p.p99;
    char goal[64];
    std::snprintf(goal, sizeof goal, "<= %.1f (1.5 x plain)", 1.5 * p.p99);

    std::printf("\n%-46s %12s %24s %8s\n", "measure", "result", "goal", "");
    std::printf("%-46s %11.4f%% %24s %8s\n", "idle at the menu: CPU, share of one core", cpuPercent,
                "< 0.01%", Verdict(cpuOk));
    char wakeGoal[64];
    std::snprintf(wakeGoal, sizeof wakeGoal, "<= %lld (one a minute)", std::max(boundaries, 1LL));
    std::printf("%-46s %12lld %24s %8s\n", "idle at the menu: wake-ups (voluntary switches)",
                wakeups, wakeGoal, Verdict(wakeOk));
    std::printf("%-46s %12lld\n", "minute boundaries in the idle window", boundaries);
    std::printf("%-46s %12.1f\n", "plain socketpair echo p50, us", p.p50);
    std::printf("%-46s %12.1f\n", "plain socketpair echo p99, us", p.p99);
    std::printf("%-46s %12.1f\n", "door key-to-echo p50, us", d.p50);
    std::printf("%-46s %12.1f %24s %8s\n", "door key-to-echo p99, us", d.p99, goal,
                Verdict(echoOk));
    std::printf("%-46s %12.1f\n", "door key-to-echo p50, us, OUTBUFF=ON", o.p50);
    std::printf("%-46s %12.1f %24s %8s\n", "door key-to-echo p99, us, OUTBUFF=ON", o.p99, goal,
                Verdict(bufferedOk));
    std::printf("%-46s %12.2f\n", "door p99 / plain p99", d.p99 / p.p99);
    std::printf("%-46s %12.2f\n", "door p99 / plain p99, OUTBUFF=ON", o.p99 / p.p99);
    std::printf("\n%s\n",
                pinned ? "The benchmark ran on one CPU, the door and the plain echo on another."
                       : "Only one CPU: nothing was pinned.");
    std::printf("OUTBUFF unset, each byte is handed to the kernel after the one before (the "
                "design's unbuffered\ndefault); with OUTBUFF=ON a text leaves in one piece.\n");
    std::printf("After the hang-up the doors ended with %d and %d (1: carrier lost); "
                "their whole runs used %.3f s and %.3f s of CPU.\n",
                code, bufferedCode, CpuSeconds(usage), CpuSeconds(bufferedUsage));
    return 0;
}
