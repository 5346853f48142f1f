// Faults with nothing lost: the caller's carrier dropped, hang-up and
// termination signals, SIGKILL, a full disk and a read-only gfiles
// directory, each at the points of a session where they hurt. After each:
// the designed exit code, auto.msg the old message or the new one and
// whole, sysop.log whole lines, EXITINFO.BBS back in the host's layout, no
// temporary file left, and a terminal console back in its normal mode.
#include "tests/harness/caller_harness.h"
#include "tests/harness/exitinfo_records.h"
#include "tests/harness/node.h"
#include "tests/harness/scratch_mount.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <regex>
#include <string>
#include <sys/file.h>
#include <unistd.h>

using harness::Visible;
using namespace std::chrono_literals;

namespace {

const std::string MenuPrompt = "What do you want to do <RWQ> ? ";
const std::string OldMessage = "Someone #1 on 01-01-99 at 00:00:00\x01\r\n \r\nold message\x01\r\n";
const std::regex LogLine(" \\[> John Doe entered a velloran at \\d\\d:\\d\\d:\\d\\d\r\n");

// A node of a caller on COM1 whose host wrote the 644-byte EXITINFO.BBS,
// with a stored message and a sysop.log of whole lines.
struct FaultNode {
    harness::Node node;
    harness::ScratchMount mounts; // taken away before the directory goes
    std::string exitInfo = harness::QbbsExitInfo();
    std::string oldLog;

    explicit FaultNode(std::size_t logSize = 120) {
        node.DropFiles({}, exitInfo).Gfiles().UserNumber("7");
        oldLog = OldLog(logSize);
        WriteGfiles();
    }

    // Whole lines of exactly `size` bytes in all.
    static std::string OldLog(std::size_t size) {
        std::string log;
        const std::string line = " [> Old Caller entered a velloran at 01:02:03\r\n";
        while (log.size() + line.size() <= size) {
            log += line;
        }
        std::size_t pad = size - log.size();
        if (pad > 0) {
            log += std::string(pad - 2, '*') + "\r\n"; // assumes pad >= 2
        }
        return log;
    }

    void WriteGfiles() const {
        node.Write("gfiles/auto.msg", OldMessage);
        node.Write("gfiles/sysop.log", oldLog);
    }

    // gfiles on a tmpfs of `size` bytes, filled up (after the files it holds).
    bool FullGfiles(const std::string& size) {
        if (!mounts.Tmpfs(node / "gfiles", size)) {
            return false;
        }
        WriteGfiles();
        harness::FillDisk(node / "gfiles/filler");
        return true;
    }

    harness::StartOptions Options() const { return node.Options(harness::LineKind::Fd); }
    // The same with the sysop's console on a terminal.
    harness::StartOptions AtTerminal() const {
        harness::StartOptions opts = Options();
        opts.terminal = true;
        return opts;
    }
};

// EXITINFO.BBS in the layout the host wrote, its common part kept.
void ExpectExitInfoBack(const FaultNode& at) {
    std::string back = at.node.Read("exitinfo.bbs");
    ASSERT_EQ(back.size(), 644u);
    EXPECT_EQ(harness::CommonPartDiff(back, at.exitInfo), "");
    EXPECT_EQ(harness::TextAt(back, 635), harness::TextAt(at.exitInfo, 635));
}

// The old message, or a new one whole: its header and then `lines`.
void ExpectMessageWhole(const FaultNode& at, const std::string& lines) {
    std::string msg = at.node.Read("gfiles/auto.msg");
    if (msg == OldMessage) {
        return;
    }
    static const std::regex header(
        "John Doe #7 on \\d\\d-\\d\\d-\\d\\d at \\d\\d:\\d\\d:\\d\\d\x01\r\n \r\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(msg, m, header, std::regex_constants::match_continuous))
        << Visible(msg);
    EXPECT_EQ(Visible(msg.substr(static_cast<std::size_t>(m.length(0)))), Visible(lines));
}

// The old lines and at most one new whole line.
void ExpectLogWhole(const FaultNode& at, bool newLineAllowed) {
    std::string log = at.node.Read("gfiles/sysop.log");
    ASSERT_EQ(log.substr(0, at.oldLog.size()), at.oldLog) << Visible(log);
    std::string added = log.substr(at.oldLog.size());
    if (!added.empty() || !newLineAllowed) {
        EXPECT_TRUE(newLineAllowed && std::regex_match(added, LogLine)) << Visible(added);
    }
}

// Nothing but the files of the node: no temporary file beside any of them.
void ExpectNoTemporaryFiles(const FaultNode& at, bool filler = false) {
    EXPECT_EQ(at.node.List(), "dorinfo1.def\nexitinfo.bbs\ngfiles\ntovri4.cfg\nusernum.tvr\n");
    EXPECT_EQ(at.node.List("gfiles"),
              std::string("auto.msg\n") + (filler ? "filler\n" : "") + "sysop.log\n");
}

int RunToQuit(const FaultNode& at, std::string* local = nullptr) {
    harness::Program door(at.Options());
    EXPECT_TRUE(door.AwaitLine(MenuPrompt)) << Visible(door.LineBytes());
    door.SendLine("Q");
    int code = door.Wait();
    if (local != nullptr) {
        *local = door.LocalBytes();
    }
    return code;
}

#define REQUIRE_MOUNT(ok)                                                                          \
    if (!(ok)) {                                                                                   \
        GTEST_SKIP() << "no right to mount here";                                                  \
    }

// The sysop-log line cannot be appended: the disk is full with the log
// ending on a page boundary (nothing written), or with a few bytes left in
// its last page (a short write, taken back). A disk write error, 101, and
// the log keeps its whole lines.
TEST(Faults, SysopLogAppendOnAFullDisk) {
    for (std::size_t logSize : {4096u, 4096u - 10u}) {
        SCOPED_TRACE(logSize);
        FaultNode at(logSize);
        REQUIRE_MOUNT(at.FullGfiles("16k"));
        std::string local;
        EXPECT_EQ(RunToQuit(at, &local), 101) << Visible(local);
        EXPECT_NE(local.find("Run-time error occurred\r\nExitcode = 101\r\n"), std::string::npos)
            << Visible(local);
        EXPECT_EQ(at.node.Read("gfiles/sysop.log"), at.oldLog);
        ExpectMessageWhole(at, "");
        ExpectExitInfoBack(at);
        ExpectNoTemporaryFiles(at, true);
    }
}

// gfiles read-only (a read-only mount: root is not held back by modes):
// access denied, 5, and nothing changed.
TEST(Faults, SysopLogAppendInAReadOnlyGfiles) {
    FaultNode at;
    REQUIRE_MOUNT(at.mounts.ReadOnly(at.node / "gfiles"));
    std::string local;
    EXPECT_EQ(RunToQuit(at, &local), 5) << Visible(local);
    EXPECT_EQ(at.node.Read("gfiles/sysop.log"), at.oldLog);
    ExpectMessageWhole(at, "");
    ExpectExitInfoBack(at);
    ExpectNoTemporaryFiles(at);
}

// The same failure with the console on a terminal: the terminal is given
// back in the mode it had.
TEST(Faults, SysopLogFailureGivesTheTerminalBack) {
    FaultNode at;
    REQUIRE_MOUNT(at.mounts.ReadOnly(at.node / "gfiles"));
    harness::Program door(at.AtTerminal());
    ASSERT_TRUE(door.AwaitLine(MenuPrompt)) << Visible(door.LocalBytes());
    EXPECT_NE(harness::ModesDiff(door.TerminalModes(), door.TerminalModesAtStart()), "")
        << "raw for the run";
    door.SendLine("Q");
    EXPECT_EQ(door.Wait(), 5) << Visible(door.LocalBytes());
    EXPECT_EQ(harness::ModesDiff(door.TerminalModes(), door.TerminalModesAtStart()), "");
    ExpectExitInfoBack(at);
}

// The scripted write-and-save session: each step sends keys (maybe none)
// and then waits for what the door shows next. A fault goes in once a
// step's bytes have come: at every key wait and in the middle of every
// piece of timed output.
struct Step {
    const char* name;
    std::string keys;
    std::string await;
    bool saved; // the new message is in auto.msg by now
    bool quit;  // the sysop-log line is written by now
};

const std::string Rule(79, '\xC4');
const std::string Rub = "\b \b";

std::string Rubs(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += Rub;
    }
    return s;
}

const std::vector<Step>& Session() {
    static const std::vector<Step> steps = {
        {"AtTheMenu", "", MenuPrompt, false, false},
        {"AtTheFirstLine", "W", Rule + "\r\n", false, false},
        {"InTheMiddleOfALine", "Hello", "Hello", false, false},
        {"AtTheSecondLine", " world\r", " world\r\n", false, false},
        {"AtTheCommand", "/E", "/E", false, false},
        {"WhileSavingIsShown", "S\r", "Saving your Auto-Message......", false, false},
        {"WhileSavingIsWipedOut", "", Rubs(12), false, false},
        {"WhileSavedIsShown", "", "Your Auto-Message is now saved", true, false},
        {"WhileSavedIsWipedOut", "", Rubs(12), true, false},
        {"AtTheMenuAgain", "", MenuPrompt, true, false},
        {"InTheFarewell", "Q", "Thanks for using this Vantor utility", true, true},
    };
    return steps;
}

const std::string NewLines = "Hello world\x01\r\n";

// Runs the session with the console on a terminal up to step `upTo`, its
// bytes all come; every wait counts from the end of the step before.
bool RunSteps(harness::Program& door, std::size_t upTo) {
    std::size_t from = 0;
    for (std::size_t i = 0; i <= upTo; ++i) {
        const Step& step = Session()[i];
        if (!step.keys.empty()) {
            door.SendLine(step.keys);
        }
        if (!door.AwaitLine(step.await, 20s, from)) {
            ADD_FAILURE() << "no " << Visible(step.await) << " at " << step.name << " in\n"
                          << Visible(door.LineBytes().substr(from));
            return false;
        }
        from = door.LineBytes().find(step.await, from) + step.await.size();
    }
    return true;
}

enum class Fault { HangUp, Sighup, Sigterm };

struct FaultPoint {
    Fault fault;
    std::size_t step;
};

void PrintTo(const FaultPoint& p, std::ostream* os) {
    *os << Session()[p.step].name;
}

std::vector<FaultPoint> AllPoints() {
    std::vector<FaultPoint> points;
    for (Fault f : {Fault::HangUp, Fault::Sighup, Fault::Sigterm}) {
        for (std::size_t i = 0; i < Session().size(); ++i) {
            points.push_back({f, i});
        }
    }
    return points;
}

class FaultInSession : public testing::TestWithParam<FaultPoint> {};

// The caller hangs up, or the host sends SIGHUP or SIGTERM: a lost carrier
// (1) wherever it comes, unless the door had already said goodbye.
TEST_P(FaultInSession, EndsAsALostCarrierWithNothingLost) {
    const FaultPoint& p = GetParam();
    const Step& step = Session()[p.step];
    FaultNode at;
    harness::Program door(at.AtTerminal());
    ASSERT_TRUE(RunSteps(door, p.step));
    switch (p.fault) {
    case Fault::HangUp: door.HangUp(); break;
    case Fault::Sighup: door.Signal(SIGHUP); break;
    case Fault::Sigterm: door.Signal(SIGTERM); break;
    }
    int code = door.Wait();
    if (step.quit) {
        EXPECT_TRUE(code == 0 || code == 1) << code;
    } else {
        EXPECT_EQ(code, 1) << Visible(door.LocalBytes());
    }
    std::string msg = at.node.Read("gfiles/auto.msg");
    if (!step.saved) {
        // Before the save has begun: the old message; while the save's
        // first text is shown: either.
        if (p.step < 5) {
            EXPECT_EQ(Visible(msg), Visible(OldMessage));
        }
    } else {
        EXPECT_NE(msg, OldMessage);
    }
    ExpectMessageWhole(at, NewLines);
    if (step.quit) {
        ExpectLogWhole(at, true);
        EXPECT_NE(at.node.Read("gfiles/sysop.log"), at.oldLog);
    } else {
        EXPECT_EQ(at.node.Read("gfiles/sysop.log"), at.oldLog);
    }
    ExpectExitInfoBack(at);
    ExpectNoTemporaryFiles(at);
    EXPECT_EQ(harness::ModesDiff(door.TerminalModes(), door.TerminalModesAtStart()), "");
}

std::string PointName(const testing::TestParamInfo<FaultPoint>& info) {
    static const char* const kinds[] = {"HangUp", "Sighup", "Sigterm"};
    return std::string(kinds[static_cast<int>(info.param.fault)]) + Session()[info.param.step].name;
}

INSTANTIATE_TEST_SUITE_P(Session, FaultInSession, testing::ValuesIn(AllPoints()), PointName);

// SIGKILL while the message is saved, at points from the first status text
// to the second: nothing runs after it, yet auto.msg is the old message or
// the new one and whole, and EXITINFO.BBS is whole in one of its layouts.
// At how many rub-outs of the first status text the kill comes; -1: after
// the second.
class SigkillDuringTheSave : public testing::TestWithParam<int> {};

TEST_P(SigkillDuringTheSave, LeavesEveryFileWhole) {
    const int rubs = GetParam();
    FaultNode at;
    harness::Program door(at.Options());
    ASSERT_TRUE(door.AwaitLine(MenuPrompt)) << Visible(door.LineBytes());
    door.SendLine("WHello world\r/ES\r");
    std::string await =
        rubs < 0 ? "Your Auto-Message is now saved" : "Saving your Auto-Message......" + Rubs(rubs);
    ASSERT_TRUE(door.AwaitLine(await, 20s)) << Visible(door.LineBytes());
    door.Signal(SIGKILL);
    EXPECT_EQ(door.Wait(), 128 + SIGKILL);
    ExpectMessageWhole(at, NewLines);
    if (rubs < 0) {
        EXPECT_NE(at.node.Read("gfiles/auto.msg"), OldMessage);
    }
    EXPECT_EQ(at.node.Read("gfiles/sysop.log"), at.oldLog);
    std::string exitInfo = at.node.Read("exitinfo.bbs");
    ASSERT_TRUE(exitInfo.size() == 476u || exitInfo.size() == 644u) << exitInfo.size();
    EXPECT_EQ(harness::CommonPartDiff(exitInfo, at.exitInfo), "");
    // The temporary file lives only between its creation and the rename.
    ExpectNoTemporaryFiles(at);
}

INSTANTIATE_TEST_SUITE_P(Faults, SigkillDuringTheSave, testing::Values(0, 20, 28, 29, 30, -1),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param < 0
                                        ? std::string("AfterTheSave")
                                        : "After" + std::to_string(info.param) + "RubOuts";
                         });

// The process id of a process that has ended.
int GonePid() {
    harness::Child child = harness::StartBody({}, [] {});
    child.Wait(10s);
    return child.Pid();
}

// A save killed between naming its temporary file and the rename left it
// behind: the next save removes it. The temporary file of a save that is
// still being written (its writer holds its lock) stays.
TEST(Faults, AKilledSavesTemporaryFileGoesAtTheNextSave) {
    FaultNode at;
    const std::string killed = ".auto.msg." + std::to_string(GonePid()) + "-Kill3d";
    const std::string live = ".auto.msg." + std::to_string(getpid()) + "-Sav1ng";
    at.node.Write("gfiles/" + killed, "John Doe #7 on 01-01-99 at 00:00:00\x01\r\n \r\nhalf");
    at.node.Write("gfiles/" + live, "");
    int writer = open((at.node / ("gfiles/" + live)).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(flock(writer, LOCK_EX), 0);
    harness::Program door(at.Options());
    ASSERT_TRUE(door.AwaitLine(MenuPrompt)) << Visible(door.LineBytes());
    door.SendLine("WHello world\r/ES\r");
    ASSERT_TRUE(door.AwaitLine("Your Auto-Message is now saved", 20s)) << Visible(door.LineBytes());
    door.SendLine("Q");
    EXPECT_EQ(door.Wait(), 0);
    close(writer);
    ExpectMessageWhole(at, NewLines);
    EXPECT_EQ(at.node.List("gfiles"), live + "\nauto.msg\nsysop.log\n");
}

// The save cannot be written: the disk is full (101) or gfiles is
// read-only (5). The old message stays, nothing is left behind, the door
// ends there with EXITINFO.BBS converted back.
struct SaveFault {
    const char* name;
    bool fullDisk; // else read-only
    int code;
};

void PrintTo(const SaveFault& f, std::ostream* os) {
    *os << f.name;
}

class SaveFaults : public testing::TestWithParam<SaveFault> {};

TEST_P(SaveFaults, KeepTheOldMessageAndLeaveNothingBehind) {
    const SaveFault& f = GetParam();
    FaultNode at;
    REQUIRE_MOUNT(f.fullDisk ? at.FullGfiles("16k") : at.mounts.ReadOnly(at.node / "gfiles"));
    harness::Program door(at.Options());
    ASSERT_TRUE(door.AwaitLine(MenuPrompt)) << Visible(door.LineBytes());
    door.SendLine("WHello world\r/ES\r");
    EXPECT_EQ(door.Wait(20s), f.code) << Visible(door.LocalBytes());
    EXPECT_EQ(Visible(at.node.Read("gfiles/auto.msg")), Visible(OldMessage));
    EXPECT_EQ(at.node.Read("gfiles/sysop.log"), at.oldLog);
    ExpectExitInfoBack(at);
    ExpectNoTemporaryFiles(at, f.fullDisk);
}

INSTANTIATE_TEST_SUITE_P(Save, SaveFaults,
                         testing::Values(SaveFault{"OnAFullDisk", true, 101},
                                         SaveFault{"InAReadOnlyGfiles", false, 5}),
                         [](const testing::TestParamInfo<SaveFault>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
