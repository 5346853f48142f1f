// tovri.sh with the real door, started as hosts start it: two callers at
// once from two nodes, a hang-up to the whole process group just as the
// door has ended, and a call without a drop file after one with it.
#include "tests/e2e/launcher_board.h"
#include "tests/harness/exitinfo_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace {

using doore2e::Board;
using doore2e::SaveMessage;
using harness::LineKind;
using harness::Program;
using harness::StartOptions;
using harness::Visible;
using namespace std::chrono_literals;

const std::string MenuPrompt = "What do you want to do <RWQ> ? ";
const std::string Farewell = "And now back to Fenwick Bbs\r\n";

// The launcher's one child: the door it runs (0 when it has none).
int DoorOf(int launcher) {
    std::string pid = std::to_string(launcher);
    std::ifstream in("/proc/" + pid + "/task/" + pid + "/children");
    int door = 0;
    in >> door;
    return door;
}

// Whether `pid` has ended (a zombie not yet reaped counts).
bool Ended(int pid) {
    int fd = open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    char buf[512];
    ssize_t n = fd < 0 ? -1 : read(fd, buf, sizeof buf);
    if (fd >= 0) {
        close(fd);
    }
    std::string stat(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
    std::size_t end = stat.rfind(") ");
    return end == std::string::npos || end + 2 >= stat.size() || stat[end + 2] == 'Z' ||
           stat[end + 2] == 'X';
}

} // namespace

// Two callers in the door together, on nodes 1 and 2: each save is headed
// with its own caller's name and number, also after the other has left.
TEST(LauncherCalls, TwoCallsAtOnceFromTwoNodes) {
    Board board;
    std::string one = board.Drop(1, "DORINFO1.DEF", {.first = "ALICE", .last = "SMITH"});
    std::string two = board.Drop(2, "DORINFO2.DEF", {.first = "BOB", .last = "JONES"});
    Program first(board.Call({"1", "2", "17", one}, LineKind::Fd));
    Program second(board.Call({"1", "2", "42", two}, LineKind::Fd));
    ASSERT_TRUE(first.AwaitLine(MenuPrompt)) << Visible(first.LineBytes());
    ASSERT_TRUE(second.AwaitLine(MenuPrompt)) << Visible(second.LineBytes());
    std::string runs = board.Runs();
    EXPECT_EQ(std::count(runs.begin(), runs.end(), '\n'), 3) << runs;

    // The first caller saves and leaves, then the second, still in the door.
    for (auto [call, text, header] : {std::tuple{&first, "Alice was here", "Alice Smith #17 on "},
                                      std::tuple{&second, "Bob was here", "Bob Jones #42 on "}}) {
        SCOPED_TRACE(header);
        ASSERT_TRUE(SaveMessage(*call, text, MenuPrompt)) << Visible(call->LineBytes());
        EXPECT_EQ(board.Gfile("auto.msg").rfind(header, 0), 0u) << Visible(board.Gfile("auto.msg"));
        call->SendLine("Q");
        ASSERT_TRUE(call->AwaitLine(Farewell)) << Visible(call->LineBytes());
        EXPECT_EQ(call->Wait(), 0);
    }
    EXPECT_EQ(board.Runs(), ".lock\n");
    std::string log = board.Gfile("sysop.log");
    EXPECT_NE(log.find("Alice Smith"), std::string::npos) << Visible(log);
    EXPECT_NE(log.find("Bob Jones"), std::string::npos) << Visible(log);
}

// A host that leaks descriptors: the first call starts with 3 to 8 open
// and the caller on standard input and output, as `... | tovri.sh 1 2 - .
// stdio 3</dev/null ... 8</dev/null` starts it. The second call beside it
// sweeps what killed calls left and must take nothing of the first, whose
// caller then saves: the message is in auto.msg and both calls end with 0.
TEST(LauncherCalls, CallStartedWithLeakedDescriptorsKeepsItsRunDirectory) {
    Board board;
    std::string one = board.Drop(1, "DORINFO1.DEF", {.first = "ALICE", .last = "SMITH"});
    std::string two = board.Drop(2, "DORINFO2.DEF", {.first = "BOB", .last = "JONES"});
    int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(devNull, 0);
    StartOptions leaky = board.Call({"1", "2", "-", ".", "stdio"}, LineKind::StdioSocket);
    leaky.directory = one;
    for (int fd = 3; fd <= 8; ++fd) {
        leaky.moreFds[fd] = devNull;
    }
    Program first(leaky);
    close(devNull);
    ASSERT_TRUE(first.AwaitLine(MenuPrompt)) << Visible(first.LineBytes());
    first.SendLine("WAlice was here\r");
    ASSERT_TRUE(first.AwaitLine("Alice was here")) << Visible(first.LineBytes());

    Program second(board.Call({"1", "2", "42", two}, LineKind::Fd));
    ASSERT_TRUE(second.AwaitLine(MenuPrompt)) << Visible(second.LineBytes());
    second.SendLine("Q");
    ASSERT_TRUE(second.AwaitLine(Farewell)) << Visible(second.LineBytes());
    EXPECT_EQ(second.Wait(), 0) << Visible(second.LocalBytes());

    std::size_t from = first.LineBytes().size();
    first.SendLine("/ES\r");
    ASSERT_TRUE(first.AwaitLine(MenuPrompt, 20s, from)) << Visible(first.LineBytes());
    EXPECT_EQ(board.Gfile("auto.msg").rfind("Alice Smith # on ", 0), 0u)
        << Visible(board.Gfile("auto.msg"));
    EXPECT_NE(board.Gfile("auto.msg").find("Alice was here"), std::string::npos);
    first.SendLine("Q");
    ASSERT_TRUE(first.AwaitLine(Farewell)) << Visible(first.LineBytes());
    EXPECT_EQ(first.Wait(), 0) << Visible(first.LocalBytes());
    EXPECT_EQ(board.Runs(), ".lock\n");
}

// A log that cannot take the whole call (here one near the host's
// file-size limit of 4096 bytes, which the door's local copy under stdio
// passes with its first screen) ends no call: the caller goes on to Q, the
// call ends with 0, and the log holds what fitted.
TEST(LauncherCalls, LogThatCannotTakeTheCallEndsNoCall) {
    Board board;
    std::string node = board.Drop(1, "DORINFO1.DEF", {});
    const std::string earlier(3900, 'x');
    board.drives.node.Write("d/doors/msg/tovri4.log", earlier);
    StartOptions opts =
        board.Call({"1", "2", "17", node, "stdio", "tovri4.log"}, LineKind::StdioPty);
    opts.limits = {{RLIMIT_FSIZE, 4096}};
    Program call(opts);
    ASSERT_TRUE(call.AwaitLine(MenuPrompt)) << Visible(call.LineBytes());
    call.SendLine("Q");
    ASSERT_TRUE(call.AwaitLine(Farewell)) << Visible(call.LineBytes());
    EXPECT_EQ(call.Wait(), 0) << Visible(call.ErrorBytes());
    const std::string log = board.drives.node.Read("d/doors/msg/tovri4.log");
    EXPECT_EQ(log.size(), 4096u);
    EXPECT_EQ(log.rfind(earlier + "Fossil installed\r\n", 0), 0u) << Visible(log);
    EXPECT_EQ(board.Runs(), ".lock\n");
}

// A host that signals the whole process group as the door closes its line
// (here 0 to 5 ms after the door has ended, twice each): the clean-up runs
// to its end every time, and the host's EXITINFO.BBS, converted back by the
// door, is given back whole.
class LauncherHangUp : public testing::TestWithParam<int> {};

TEST_P(LauncherHangUp, HangUpToTheGroupJustAfterTheDoorEnds) {
    const int delay = GetParam() % 6;
    Board board;
    std::string node = board.Drop(2, "DORINFO2.DEF", {});
    std::string original = harness::QbbsExitInfo();
    SCOPED_TRACE("SIGHUP " + std::to_string(delay) + " ms after the door ended");
    board.drives.node.Write("drop/node2/EXITINFO.BBS", original);
    Program call(board.Call({"1", "2", "17", node, "stdio"}, LineKind::StdioPty));
    ASSERT_TRUE(call.AwaitLine(MenuPrompt)) << Visible(call.LineBytes());
    int door = DoorOf(call.Pid());
    ASSERT_GT(door, 0);
    call.SendLine("Q");
    ASSERT_TRUE(call.AwaitLine(Farewell)) << Visible(call.LineBytes());
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!Ended(door) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(100us);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    kill(-call.Pid(), SIGHUP);
    EXPECT_EQ(call.Wait(), 0);
    EXPECT_EQ(board.Runs(), ".lock\n");
    EXPECT_EQ(board.drives.node.List("drop/node2"), "DORINFO2.DEF\nEXITINFO.BBS\n");
    std::string back = board.drives.node.Read("drop/node2/EXITINFO.BBS");
    ASSERT_EQ(back.size(), 644u);
    EXPECT_EQ(harness::CommonPartDiff(back, original), "");
    EXPECT_EQ(back[454], 1) << "the door's conversion, not the host's original";
}

INSTANTIATE_TEST_SUITE_P(Rounds, LauncherHangUp, testing::Range(0, 12),
                         [](const testing::TestParamInfo<int>& info) {
                             return "Sighup" + std::to_string(info.param % 6) + "msAfter" +
                                    (info.param < 6 ? "" : "Again");
                         });

// A fresh installation and a host that writes DORINFO1.DEF alone (as Linux
// hosts do): the first call through tovri.sh reaches the menu on the
// EXITINFO.BBS the installer placed, and ends with 0.
TEST(LauncherCalls, FirstCallWithOnlyADorInfoReachesTheMenu) {
    Board board(std::nullopt);
    std::string node = board.Drop(1, "DORINFO1.DEF", {});
    Program call(board.Call({"1", "2", "17", node}, LineKind::Fd));
    ASSERT_TRUE(call.AwaitLine(MenuPrompt)) << Visible(call.LineBytes());
    call.SendLine("Q");
    ASSERT_TRUE(call.AwaitLine(Farewell)) << Visible(call.LineBytes());
    EXPECT_EQ(call.Wait(), 0) << Visible(call.LocalBytes());
    EXPECT_EQ(call.ErrorBytes(), "");
    EXPECT_EQ(board.drives.node.List("drop/node1"), "DORINFO1.DEF\n");
    EXPECT_EQ(board.drives.node.Read("d/doors/msg/exitinfo.bbs"), std::string(476, '\0'));
}

// A call without a drop file ends with 5, as the door is designed to, even
// after a call that had one and with the copy an older launcher left in the
// program directory.
TEST(LauncherCalls, NoDropFileEndsWithFive) {
    Board board;
    std::string node = board.Drop(1, "DORINFO1.DEF", {.port = "COM0"});
    StartOptions first = board.Call({"1", "2", "17", node}, LineKind::None);
    first.stdinBytes = "Q";
    Program call(first);
    EXPECT_EQ(call.Wait(), 0) << Visible(call.LocalBytes());

    std::filesystem::remove(node + "/DORINFO1.DEF");
    board.drives.node.Write("d/doors/msg/dorinfo1.def", harness::DorInfo({.port = "COM0"}));
    Program again(board.Call({"1", "2", "17", node}, LineKind::None));
    EXPECT_EQ(again.Wait(), 5) << Visible(again.LocalBytes());
    EXPECT_NE(again.LocalBytes().find("Dorinfo?.Def not found"), std::string::npos)
        << Visible(again.LocalBytes());
    EXPECT_EQ(board.Runs(), ".lock\n");
}

// A host that keeps EXITINFO.BBS elsewhere and links it into the node
// directory: the door's conversion back to the 644-byte layout reaches the
// file the link points to, and the link stays a link.
TEST(LauncherCalls, LinkedExitInfoIsGivenBackAtItsTarget) {
    Board board;
    std::string node = board.Drop(1, "DORINFO1.DEF", {.port = "COM0"});
    std::string original = harness::QbbsExitInfo();
    board.drives.node.MakeDir("host/users");
    board.drives.node.Write("host/users/EXITINFO.BBS", original);
    std::string link = node + "/EXITINFO.BBS";
    std::filesystem::create_symlink("../../host/users/EXITINFO.BBS", link);
    StartOptions opts = board.Call({"1", "2", "17", node}, LineKind::None);
    opts.stdinBytes = "Q";
    Program call(opts);
    EXPECT_EQ(call.Wait(), 0) << Visible(call.LocalBytes());
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), "../../host/users/EXITINFO.BBS");
    std::string back = board.drives.node.Read("host/users/EXITINFO.BBS");
    ASSERT_EQ(back.size(), 644u);
    EXPECT_EQ(harness::CommonPartDiff(back, original), "");
    EXPECT_EQ(back[454], 1) << "the door's conversion, not the host's original";
    EXPECT_EQ(board.drives.node.List("host/users"), "EXITINFO.BBS\n");
    EXPECT_EQ(board.Runs(), ".lock\n");
}

// A start-up problem through the launcher names the directories the sysop
// keeps the files in, the host's drop-file directory and the program
// directory, never the run directory, gone by the time the line is read.
// Under stdio with a LOG the line is in the log, with the door's report.
TEST(LauncherCalls, StartUpReasonsNameTheDropFileAndProgramDirectories) {
    struct Case {
        const char* name;
        int code;
    };
    for (Case c : {Case{"no drop file", 5}, Case{"no exitinfo.bbs", 4},
                   Case{"a short exitinfo.bbs", 100}, Case{"no tovri4.cfg", 7}}) {
        for (bool logged : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (logged ? ", stdio and a log" : ""));
            Board board(std::nullopt);
            std::string node = board.Drop(1, "DORINFO1.DEF", {.port = logged ? "COM1" : "COM0"});
            std::string line;
            if (c.code == 5) {
                std::filesystem::remove(node + "/DORINFO1.DEF");
                line = "dorinfo1.def not found: " + node +
                       " holds no drop file (DORINFO<n>.DEF, DOOR32.SYS or DOOR.SYS)";
            } else if (c.code == 4) {
                std::filesystem::remove(board.program + "/exitinfo.bbs");
                line = "exitinfo.bbs not found in " + node + " nor in " + board.program;
            } else if (c.code == 100) {
                board.drives.node.Write("drop/node1/EXITINFO.BBS", std::string(100, '\0'));
                line = "exitinfo.bbs in " + node + " is shorter than a 476-byte record";
            } else {
                std::filesystem::remove(board.program + "/tovri4.cfg");
                line = "tovri4.cfg not found in " + board.program;
            }
            line = "tovri4: " + line + "\n";
            std::vector<std::string> args = {"1", "2", "17", node};
            if (logged) {
                args.insert(args.end(), {"stdio", "tovri4.log"});
            }
            StartOptions opts = board.Call(args, logged ? LineKind::StdioPty : LineKind::None);
            if (logged) {
                opts.lineBytes = "Q";
            } else {
                opts.stdinBytes = "Q";
            }
            Program call(opts);
            EXPECT_EQ(call.Wait(), c.code) << Visible(call.LocalBytes());
            std::string said =
                logged ? board.drives.node.Read("d/doors/msg/tovri4.log") : call.ErrorBytes();
            EXPECT_EQ(harness::Count(said, "tovri4: "), 1u) << Visible(said);
            EXPECT_NE(said.find(line), std::string::npos) << Visible(said);
            EXPECT_EQ(board.Runs(), ".lock\n");
        }
    }
}

// `tovri.sh --check` in front of the host's arguments lays the call's run
// directory out as for a caller, with its environment (the gfiles drive as
// at installation, which the host's own environment lacks), and runs
// `tovri4 --check` there in place of the door: its findings name the
// drop-file and program directories and the real gfiles directory; the
// run directory goes, and no door runs.
TEST(LauncherCalls, CheckModeLooksAtTheNodeAsACallFindsIt) {
    for (bool dropFile : {true, false}) {
        SCOPED_TRACE(dropFile ? "a drop file" : "no drop file");
        Board board;
        std::string node = board.Drop(1, "DORINFO1.DEF", {});
        if (!dropFile) {
            std::filesystem::remove(node + "/DORINFO1.DEF");
        }
        StartOptions opts = board.Call({"--check", "1", "2", "17", node, "stdio"}, LineKind::None);
        for (const auto& [name, value] : board.drives.Env()) {
            opts.env[name] = ""; // the host sets no drive
        }
        Program check(opts);
        EXPECT_EQ(check.Wait(), dropFile ? 0 : 1) << check.ErrorBytes();
        std::string out = check.LocalBytes();
        std::size_t in = out.find("tovri4 --check in: " + board.program + "/run/");
        ASSERT_NE(in, std::string::npos) << Visible(out);
        std::string findings = out.substr(out.find('\n', in) + 1);
        const std::string gfiles = board.bbs + "/gfiles";
        EXPECT_EQ(out.substr(0, in), "tovri.sh --check: a call's run directory, laid out from " +
                                         node + " and " + board.program + "\n");
        EXPECT_EQ(findings,
                  (dropFile ? "ok: dorinfo1.def in " + node +
                                  ": a call on COM1 from John Doe to Fenwick Bbs, ANSI off, 60 "
                                  "minutes left\n"
                            : "problem: dorinfo1.def not found: " + node +
                                  " holds no drop file (DORINFO<n>.DEF, DOOR32.SYS or DOOR.SYS); "
                                  "the door would end with exit code 5\n") +
                      "ok: exitinfo.bbs in " + board.program + ": 476 bytes, read as it is\n" +
                      "ok: tovri4.cfg in " + board.program +
                      ": the gfiles directory \"C:\\bbs\\gfiles\\\" is " + gfiles + ", writable\n" +
                      "ok: auto.msg in " + gfiles +
                      ": not there yet; the first caller who saves makes it\n" +
                      (dropFile ? "ok: FOSSIL_COM1=stdio: the caller on standard input and output\n"
                                  "result: the door would serve a call here\n"
                                : "note: the port is not looked at without a drop file\n"
                                  "result: 1 problem: the door would not serve a call here\n"))
            << Visible(findings);
        EXPECT_EQ(check.ErrorBytes(), "");
        EXPECT_EQ(board.Runs(), ".lock\n");
        EXPECT_FALSE(std::filesystem::exists(gfiles + "/sysop.log")) << "a door ran";
    }
}
