// `make bench`: what the door costs while a caller idles at the main menu,
// and how fast a caller's key comes back echoed, next to a plain echo
// between two processes over a socketpair measured in the same run; the
// CPU of an R round next to the floor program that makes only its system
// calls and the plain program that builds its bytes with them, and the
// system calls of a whole round; the time to the first
// byte on the line, a full auto message sent, and the peak resident
// memory, each next to its reference measured here too. One table: each
// figure with its goal and its ratio.
//
// TOVRI_BENCH_IDLE_SECONDS sets the idle time (30 by default).
//
// `tovri4_bench --under PROGRAM [ARGS...]` runs one door under PROGRAM
// (valgrind --tool=callgrind, say) through 20 R rounds and prints nothing
// else: the door's own cost of a round, for a profiler.
#include "bench/cpu_pinning.h"
#include "bench/door_figures.h"
#include "bench/door_node.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

using bench::MenuPromptEnd;
constexpr int Blocks = 20;
constexpr int RoundsPerBlock = 100;
constexpr int WarmUpRounds = 50;
constexpr int StartRuns = 10;
constexpr int SendRounds = 101;
// The sysop screen stays for half a second before the line hears a byte.
constexpr double DesignedPauseMs = 500;
constexpr double PauseToleranceMs = 20;
constexpr double MemoryGoalKiB = 1.25 * 1024;
// A typed key's echo against the plain echo's, at the 99th percentile.
constexpr double EchoGoal = 1.2;
// An R round's CPU against the floor's and the plain program's; in UTF-8
// against code page 437.
constexpr double FloorGoal = 1.25;
constexpr double RoundGoal = 1.5;
constexpr double Utf8Goal = 1.1;
constexpr int RoundBlocks = 15;
constexpr int RoundsPerRoundBlock = 20;
constexpr int ProfiledRounds = 20;
// The system calls of a whole R round.
constexpr int RoundCallsGoal = 17;
constexpr int TracedRounds = 5;
// The lines of the full message the figures send.
constexpr int MessageLines = 25;

using bench::CpuNs;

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
    harness::Child child;
    PlainEcho() {
        int sv[2];
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv);
        harness::ChildSetup setup;
        setup.nullStdio = true;
        child = harness::StartBody(setup, [&] {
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
        });
        close(sv[1]);
        fd = sv[0];
    }
    ~PlainEcho() {
        close(fd);
        child.Wait(std::chrono::seconds(5));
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

std::string Format(const char* fmt, ...) {
    char buf[128];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// One line of the table: a figure, its goal (empty for a reference figure)
// and its ratio to the goal or to the reference it is set against.
struct Row {
    std::string measure;
    std::string result;
    std::string goal;
    std::string ratio;
    std::string verdict;
};

void PrintTable(const std::vector<Row>& rows) {
    std::printf("\n%-52s %20s %22s %12s %7s\n", "measure", "result", "goal", "ratio", "");
    for (const Row& r : rows) {
        std::printf("%-52s %20s %22s %12s %7s\n", r.measure.c_str(), r.result.c_str(),
                    r.goal.c_str(), r.ratio.c_str(), r.verdict.c_str());
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::string_view(argv[1]) == "--under") {
        return bench::RoundsUnder({argv + 2, argv + argc}, ProfiledRounds) ? 0 : 1;
    }
    int idleSeconds = 30;
    if (const char* s = std::getenv("TOVRI_BENCH_IDLE_SECONDS"); s != nullptr && std::atoi(s) > 0) {
        idleSeconds = std::atoi(s);
    }
    bool pinned = bench::PinBenchmark();
    // First, so that it holds nothing of the doors.
    PlainEcho plain;
    bench::DoorNode typing; // OUTBUFF unset: each byte waits for the one before
    bench::DoorNode typingBuffered(bench::CallSetup().Buffered());
    bench::DoorNode menu;
    bench::DoorNode menuBuffered(bench::CallSetup().Buffered());
    if (!StartTyping(typing) || !StartTyping(typingBuffered) ||
        !menu.Await(MenuPromptEnd, std::chrono::seconds(10)) ||
        !menuBuffered.Await(MenuPromptEnd, std::chrono::seconds(10))) {
        std::fprintf(stderr, "a door never showed its menu or its editor\n");
        return 1;
    }

    std::printf("Start to the first byte on the line, %d runs ...\n", StartRuns);
    std::fflush(stdout);
    bench::StartFigure start = bench::TimeToFirstLineByte(StartRuns);
    std::printf(
        "A full coloured auto message, %d times with OUTBUFF on and off and raw, interleaved ...\n",
        SendRounds);
    std::fflush(stdout);
    bench::SendFigure send = bench::TimeToSendMessage(SendRounds);
    std::printf("CPU of an R round, the door, the floor, the plain program and UTF-8 in a shuffled "
                "order,\n%d blocks of %d rounds ...\n",
                RoundBlocks, RoundsPerRoundBlock);
    std::fflush(stdout);
    bench::RoundFigure round = bench::CpuPerRound(RoundBlocks, RoundsPerRoundBlock);
    bench::SyscallFigure calls = bench::SyscallsPerRound(TracedRounds);
    bench::WriteFigure writesOff = bench::WritesForMessage(false);
    bench::WriteFigure writesOn = bench::WritesForMessage(true);
    long baselineKiB = bench::BaselinePeakKiB();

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
    long peakKiB = 0;
    for (int i = 0; i < 4; ++i) {
        codes[i] = doors[i].door->HangUpAndWait();
        cpu[i] = CpuSeconds(doors[i].door->Usage());
        peakKiB = std::max(peakKiB, doors[i].door->Usage().ru_maxrss);
    }

    Latency p = Summary(plainUs);
    long long allowedWakeups = std::max(boundaries, 1LL);
    std::vector<Row> rows;
    rows.push_back({"idle at a key wait: CPU, share of one core", Format("%.4f%%", cpuPercent),
                    "< 0.01%", Format("%.2fx", cpuPercent / 0.01), Verdict(cpuPercent < 0.01)});
    rows.push_back({Format("idle at a key wait: wake-ups in %.0f s", idleS),
                    Format("%lld", wakeups), Format("<= %lld (one a minute)", allowedWakeups),
                    Format("%.2fx", static_cast<double>(wakeups) / allowedWakeups),
                    Verdict(wakeups <= allowedWakeups)});
    rows.push_back({"key-to-echo, plain socketpair echo: p50 / p99",
                    Format("%.1f / %.1f us", p.p50, p.p99), "(reference)", "1.00x", ""});
    for (const Measured& m : doors) {
        Latency d = Summary(m.us);
        rows.push_back({Format("key-to-echo, %s", m.name), Format("%.1f / %.1f us", d.p50, d.p99),
                        m.judged ? Format("p99 <= %.1fx plain", EchoGoal) : "",
                        Format("%.2fx", d.p99 / p.p99),
                        m.judged ? Verdict(d.p99 <= EchoGoal * p.p99) : ""});
    }
    bool startOk = start.runs == StartRuns && start.minMs >= DesignedPauseMs &&
                   start.maxMs <= DesignedPauseMs + PauseToleranceMs;
    rows.push_back({"start to the first byte on the line (median)",
                    Format("%.1f ms", start.medianMs),
                    Format("%.0f-%.0f ms", DesignedPauseMs, DesignedPauseMs + PauseToleranceMs),
                    Format("%.3fx", start.medianMs / DesignedPauseMs), Verdict(startOk)});
    rows.push_back({Format("  fastest and slowest of %d runs", start.runs),
                    Format("%.1f-%.1f ms", start.minMs, start.maxMs), "", "", ""});
    rows.push_back({"peak resident memory of a door (largest of 4)",
                    Format("%.2f MiB", static_cast<double>(peakKiB) / 1024),
                    Format("<= %.2f MiB", MemoryGoalKiB / 1024),
                    Format("%.2fx", static_cast<double>(peakKiB) / MemoryGoalKiB),
                    Verdict(static_cast<double>(peakKiB) <= MemoryGoalKiB)});
    rows.push_back({"  an empty C++ program linked the same way",
                    Format("%.2f MiB", static_cast<double>(baselineKiB) / 1024), "(reference)",
                    baselineKiB > 0 ? Format("%.2fx", static_cast<double>(peakKiB) /
                                                          static_cast<double>(baselineKiB))
                                    : "",
                    ""});
    for (const auto& [w, name] :
         {std::pair{&writesOff, "OUTBUFF unset"}, std::pair{&writesOn, "OUTBUFF=ON"}}) {
        for (bool line : {true, false}) {
            int writes = line ? w->lineWrites : w->consoleWrites;
            std::size_t bytes = line ? w->lineBytes : w->consoleBytes;
            double perWrite = writes > 0 ? static_cast<double>(bytes) / writes : 0;
            bool met = w->ok && writes <= 2 * MessageLines && perWrite >= 40;
            rows.push_back(
                {Format("writes for the message to the %s, %s", line ? "line" : "console", name),
                 w->ok ? Format("%d (%.0f B each)", writes, perWrite) : "no answer",
                 Format("<= %d, >= 40 B each", 2 * MessageLines),
                 Format("%.2fx", writes / (2.0 * MessageLines)), Verdict(met)});
        }
    }
    if (round.ok) {
        rows.push_back({"CPU of an R round, the floor program (reference)",
                        Format("%.1f us", round.floorUs), "(reference)", "1.00x", ""});
        rows.push_back({"CPU of an R round, the plain program (reference)",
                        Format("%.1f us", round.plainUs), "(reference)",
                        Format("%.2fx", round.plainUs / round.floorUs), ""});
        rows.push_back({"CPU of an R round, the door", Format("%.1f us", round.doorUs),
                        Format("<= %.2fx floor", FloorGoal), Format("%.2fx", round.floorRatio),
                        Verdict(round.floorRatio <= FloorGoal)});
        rows.push_back({"  the same, against the plain program", "",
                        Format("<= %.1fx plain", RoundGoal), Format("%.2fx", round.plainRatio),
                        Verdict(round.plainRatio <= RoundGoal)});
        rows.push_back({"CPU of an R round, FOSSIL_CHARSET=UTF-8", Format("%.1f us", round.utf8Us),
                        Format("<= %.1fx code page 437", Utf8Goal),
                        Format("%.2fx", round.utf8Ratio), Verdict(round.utf8Ratio <= Utf8Goal)});
        rows.push_back({"  the plain program sends the door's bytes",
                        round.sameBytes ? "yes" : "no", "yes", "", Verdict(round.sameBytes)});
    } else {
        rows.push_back({"CPU of an R round", "no answer", "", "", "MISSED"});
    }
    if (calls.ok) {
        rows.push_back({"system calls of a whole R round, the door", Format("%d", calls.door),
                        Format("<= %d", RoundCallsGoal),
                        Format("%.2fx", static_cast<double>(calls.door) / RoundCallsGoal),
                        Verdict(calls.door <= RoundCallsGoal)});
        rows.push_back({"  the floor program (reference)", Format("%d", calls.floor), "(reference)",
                        Format("door %.2fx", static_cast<double>(calls.door) / calls.floor), ""});
        rows.push_back({"  the plain program (reference)", Format("%d", calls.plain), "(reference)",
                        Format("door %.2fx", static_cast<double>(calls.door) / calls.plain), ""});
    } else {
        rows.push_back({"system calls of an R round", "no strace", "", "", ""});
    }
    if (send.ok) {
        rows.push_back({"25-line coloured message sent, OUTBUFF=ON",
                        Format("%.0f us", send.bufferedUs), "<= 5x raw",
                        Format("%.2fx", send.bufferedUs / send.rawUs),
                        Verdict(send.bufferedUs <= 5 * send.rawUs)});
        rows.push_back({"25-line coloured message sent, OUTBUFF unset",
                        Format("%.0f us", send.unbufferedUs), "",
                        Format("%.2fx", send.unbufferedUs / send.rawUs), ""});
        rows.push_back({Format("  the same %zu bytes written raw in one write", send.bytes),
                        Format("%.0f us", send.rawUs), "(reference)", "1.00x", ""});
    } else {
        rows.push_back({"25-line coloured message sent", "no answer", "", "", "MISSED"});
    }
    PrintTable(rows);
    std::printf("\n%s\n", pinned ? "The benchmark ran on one CPU, the doors and the plain echo "
                                   "on another."
                                 : "Only one CPU: nothing was pinned.");
    std::printf("Bytes leave in bursts, written out when the door waits; OUTBUFF unset, a byte "
                "also\nwaits until what was written out before has left (the unbuffered default). "
                "The writes\nare counted as packets on packet sockets for the line and the "
                "console. A menu choice\nis echoed after a 12-byte colour sequence, a key typed "
                "in the editor alone.\n");
    std::printf("After the hang-up the doors ended with %d %d %d %d (1: carrier lost); their "
                "whole runs\nused %.3f %.3f %.3f %.3f s of CPU.\n",
                codes[0], codes[1], codes[2], codes[3], cpu[0], cpu[1], cpu[2], cpu[3]);
    return 0;
}
