// Faults with nothing lost: the caller's carrier dropped, hang-up and
// termination signals, SIGKILL, a full disk and a read-only gfiles
// directory, each at the points of a session where they hurt. After each:
// the designed exit code, auto.msg the old message or the new one and
// whole, sysop.log whole lines, EXITINFO.BBS back in the host's layout, no
// temporary file left, and a terminal console back in its normal mode.
#include "tests/door/scratch_mount.h"
#include "tests/harness/caller_harness.h"
#include "tests/harness/exitinfo_records.h"
#include "tests/harness/pty_console.h"

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <string>

using harness::NodeDir;
using harness::Visible;
using namespace std::chrono_literals;

namespace {

const std::string MenuPrompt = "What do you want to do <RWQ> ? ";
const std::string OldMessage = "Someone #1 on 01-01-99 at 00:00:00\x01\r\n \r\nold message\x01\r\n";
const std::regex LogLine(" \\[> John Doe entered a velloran at \\d\\d:\\d\\d:\\d\\d\r\n");

// A node of a caller on COM1 whose host wrote the 644-byte EXITINFO.BBS,
// with a stored message and a sysop.log of whole lines.
struct FaultNode {
    NodeDir node;
    doortest::ScratchMount mounts; // taken away before the directory goes
    std::string exitInfo = harness::QbbsExitInfo();
    std::string oldLog;

    explicit FaultNode(std::size_t logSize = 120) {
        node.Write("dorinfo1.def", harness::DorInfo("FENWICK BBS", "COM1", "JOHN", "DOE", "0"));
        node.Write("exitinfo.bbs", exitInfo);
        node.MakeDir("gfiles");
        node.Write("tovri4.cfg", node.Path() + "/gfiles/\r\n");
        node.Write("usernum.tvr", "7\r\n");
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
        std::string fill(512, 'F');
        FILE* f = std::fopen((node / "gfiles/filler").c_str(), "wb");
        while (f != nullptr && std::fwrite(fill.data(), 1, fill.size(), f) == fill.size() &&
               std::fflush(f) == 0) {
        }
        // The last pieces of a page, byte by byte.
        while (f != nullptr && std::fputc('F', f) != EOF && std::fflush(f) == 0) {
        }
        if (f != nullptr) {
            std::fclose(f);
        }
        return true;
    }

    harness::StartOptions Options() const {
        harness::StartOptions opts;
        opts.directory = node.Path();
        opts.line = harness::LineKind::Fd;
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
    harness::PtyStartOptions opts;
    opts.directory = at.node.Path();
    harness::PtyProgram door(opts);
    ASSERT_TRUE(door.AwaitLine(MenuPrompt)) << Visible(door.LocalBytes());
    EXPECT_NE(harness::ModesDiff(door.Modes(), door.ModesAtStart()), "") << "raw for the run";
    door.SendLine("Q");
    EXPECT_EQ(door.Wait(), 5) << Visible(door.LocalBytes());
    EXPECT_EQ(harness::ModesDiff(door.Modes(), door.ModesAtStart()), "");
    ExpectExitInfoBack(at);
}

} // namespace
