// Output that nobody takes never holds the real door: a standard output
// that nobody reads, or a caller who stops reading the line. Its waits for
// room still see the signals and the hang-up, and keep the time limit.
#include "tests/e2e/line_menu.h"
#include "tests/harness/caller_harness.h"
#include "tests/harness/exitinfo_records.h"
#include "tests/harness/fake_clock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

using harness::LineKind;
using harness::Program;
using harness::StartOptions;
using harness::Visible;
using namespace linee2e;

namespace {

// R and the key for the pause after the message, again and again: far more
// output than a pipe or a socket holds.
std::string ReadsOfTheMessage(int times) {
    std::string keys;
    for (int i = 0; i < times; ++i) {
        keys += "R ";
    }
    return keys;
}

harness::Node MessageNode(const std::string& timeLeft = "60") {
    harness::Node node = LineNode("COM1", timeLeft);
    node.WriteGfile("auto.msg", harness::Fixture("automsg/full.msg"));
    return node;
}

enum class Ending { Sigterm, Sighup, HangUp };

struct StuckConsole {
    const char* name;
    Ending ending;
};

class StuckConsoleE2E : public testing::TestWithParam<StuckConsole> {};

constexpr int PipeHolds = 65536;

} // namespace

// Standard output a pipe that a host fills and never reads: once it is
// full the door waits for it, and a signal or the caller's hang-up still
// ends the door as a lost carrier.
TEST_P(StuckConsoleE2E, EndsAsALostCarrier) {
    harness::Node node = MessageNode();
    StartOptions opts = node.Options(LineKind::Fd);
    opts.localUnread = true;
    Program door(opts);
    ASSERT_TRUE(door.AwaitLine(MenuPrompt)) << Visible(door.LineBytes());
    door.SendLine(ReadsOfTheMessage(40));
    // The door fills the pipe and then waits on it: the pipe nearly full,
    // and no fuller for a few looks while the line is read.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int unread = -1;
    for (int same = 0; same < 3 && std::chrono::steady_clock::now() < deadline;) {
        door.AwaitLine("(the line read meanwhile)", std::chrono::milliseconds(100));
        int now = door.LocalUnread();
        same = now == unread && now >= PipeHolds - 4096 ? same + 1 : 0;
        unread = now;
    }
    ASSERT_GE(unread, PipeHolds - 4096);
    switch (GetParam().ending) {
    case Ending::Sigterm: door.Signal(SIGTERM); break;
    case Ending::Sighup: door.Signal(SIGHUP); break;
    case Ending::HangUp: door.HangUp(); break;
    }
    EXPECT_EQ(door.Wait(std::chrono::seconds(20)), 1);
}

INSTANTIATE_TEST_SUITE_P(Endings, StuckConsoleE2E,
                         testing::Values(StuckConsole{"Sigterm", Ending::Sigterm},
                                         StuckConsole{"Sighup", Ending::Sighup},
                                         StuckConsole{"HangUp", Ending::HangUp}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

struct SilentCaller {
    const char* name;
    LineKind line;
    bool outBuffered;
};

class SilentCallerE2E : public testing::TestWithParam<SilentCaller> {
  protected:
    void SetUp() override {
        if (SpedClock.empty()) {
            GTEST_SKIP() << "libfaketime is not installed (Debian package faketime)";
        }
    }
    // Ten times the real rate: the last minute passes in six seconds.
    const std::map<std::string, std::string> SpedClock =
        harness::SpedClock("2024-12-21 09:05:00", 10);
};

} // namespace

// A caller who asks for the message again and again but never reads a
// byte, with two minutes left: the first output costs one, and when the
// next minute comes the door, waiting for room on the line, ends with the
// time limit.
TEST_P(SilentCallerE2E, EndsWithTheTimeLimit) {
    const SilentCaller& c = GetParam();
    harness::Node node = MessageNode("2");
    StartOptions opts = node.Options(c.line);
    opts.env.insert(SpedClock.begin(), SpedClock.end());
    if (c.outBuffered) {
        opts.env["OUTBUFF"] = "ON";
    }
    opts.lineUnread = true;
    Program door(opts);
    door.SendLine(ReadsOfTheMessage(2000));
    EXPECT_EQ(door.Wait(std::chrono::seconds(60)), 2) << Visible(door.LocalBytes());
    const std::string report = e2e::HaltReport(2, "Time Limit Exceeded") + ReleaseLine;
    const std::string& local = door.LocalBytes();
    ASSERT_GE(local.size(), report.size());
    EXPECT_EQ(local.substr(local.size() - report.size()), report);
}

INSTANTIATE_TEST_SUITE_P(Bindings, SilentCallerE2E,
                         testing::Values(SilentCaller{"Fd", LineKind::Fd, false},
                                         SilentCaller{"FdBuffered", LineKind::Fd, true},
                                         SilentCaller{"Telnet", LineKind::Telnet, false},
                                         SilentCaller{"TcpBuffered", LineKind::Tcp, true}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

enum class Failing { DevFull, ReaderGone };

struct FailingConsole {
    const char* name;
    Failing how;
    std::string exitInfo;
    std::string endLines; // the kit's lines before its release line
};

void PrintTo(const FailingConsole& c, std::ostream* os) {
    *os << c.name;
}

class FailingConsoleE2E : public testing::TestWithParam<FailingConsole> {};

} // namespace

// A standard output that fails ends the door where its write-out fails, by
// itself while it waits at the menu, as a failed write of the local copy
// always does: run-time error 101 through the exit chain (EXITINFO.BBS
// converted back, the report on standard error where standard output
// takes none), the caller's line holding the menu and nothing after it.
// Every write to /dev/full fails; a pipe whose reader has gone fails from
// then on, though the door has nothing more to write while it waits.
TEST_P(FailingConsoleE2E, EndsWithRunTimeError101WhileTheDoorWaitsAtTheMenu) {
    const FailingConsole& c = GetParam();
    harness::Node node;
    node.DropFiles({.bbsName = "THE BLUE-GREEN BOARD", .port = "COM1", .graphics = "1"}, c.exitInfo)
        .Gfiles();
    StartOptions opts = node.Options(LineKind::Fd);
    if (c.how == Failing::DevFull) {
        opts.localFile = "/dev/full";
    }
    Program door(opts);
    ASSERT_TRUE(door.AwaitLine(MenuPrompt)) << Visible(door.LineBytes());
    if (c.how == Failing::ReaderGone) {
        ASSERT_TRUE(door.AwaitLocal(MenuPrompt)) << Visible(door.LocalBytes());
        door.CloseLocalReader();
    }
    // No key is sent: without an end of its own the door would wait for
    // one until the inactivity watch ends it, minutes later.
    EXPECT_EQ(door.Wait(std::chrono::seconds(10)), 101) << Visible(door.ErrorBytes());
    EXPECT_EQ(Visible(door.LineBytes()), Visible(MenuOnLine()));
    // The report names the console's write (operation 12) as the error's
    // place; the kit's release line comes after it, and the 644-byte file's
    // back-conversion before that.
    const std::string& report = door.ErrorBytes();
    EXPECT_EQ(
        report.rfind(e2e::RunTimeReportHead(101) + "Address of error:\r\n  Segment: 12\r\n", 0), 0u)
        << Visible(report);
    EXPECT_TRUE(report.ends_with(c.endLines + ReleaseLine)) << Visible(report);
    std::string exitInfo = node.Read("exitinfo.bbs");
    EXPECT_EQ(exitInfo.size(), c.exitInfo.size());
    EXPECT_EQ(harness::CommonPartDiff(exitInfo, c.exitInfo), "");
}

INSTANTIATE_TEST_SUITE_P(
    Consoles, FailingConsoleE2E,
    testing::Values(FailingConsole{"DevFull", Failing::DevFull, harness::EmptyExitInfo(), ""},
                    FailingConsole{"ReaderGone", Failing::ReaderGone, harness::QbbsExitInfo(),
                                   "\xFE Converting EXITINFO.BBS to QuickBBS 2.64 format\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });
