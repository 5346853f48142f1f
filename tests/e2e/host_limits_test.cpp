// Resource limits a host sets for its doors (ulimit): a file-size limit
// that the new message does not fit in, a small address space, a CPU-time
// limit while the door waits. The door ends with an exit code of its own
// through the exit chain, never killed by the limit, and loses nothing.
#include "tests/e2e/exit_reports.h"
#include "tests/e2e/launcher_board.h"
#include "tests/harness/caller_harness.h"
#include "tests/harness/exitinfo_records.h"
#include "tests/harness/node.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/resource.h>

using harness::Visible;
using namespace std::chrono_literals;

namespace {

const std::string MenuPrompt = "What do you want to do <RWQ> ? ";
const std::string OldMessage = "Someone #1 on 01-01-99 at 00:00:00\x01\r\n \r\nold message\x01\r\n";
const std::string OldLog = " [> Old Caller entered a velloran at 01:02:03\r\n";

// A caller on COM1 whose host wrote the 644-byte EXITINFO.BBS.
struct LimitNode {
    harness::Node node;
    std::string exitInfo = harness::QbbsExitInfo();

    LimitNode() {
        node.DropFiles({}, exitInfo).Gfiles().UserNumber("7");
        node.Write("gfiles/auto.msg", OldMessage);
        node.Write("gfiles/sysop.log", OldLog);
    }

    harness::StartOptions Options(std::map<int, std::uint64_t> limits) const {
        harness::StartOptions opts = node.Options(harness::LineKind::Fd);
        opts.limits = std::move(limits);
        return opts;
    }

    void ExpectExitInfoBack() const {
        std::string back = node.Read("exitinfo.bbs");
        ASSERT_EQ(back.size(), 644u);
        EXPECT_EQ(harness::CommonPartDiff(back, exitInfo), "");
    }
};

// Twenty lines of sixty letters: a message of more than 1 KiB.
std::string LongMessageKeys() {
    std::string keys;
    for (char c = 'a'; c < 'a' + 20; ++c) {
        keys += std::string(60, c) + "\r";
    }
    return keys;
}

// A file-size limit of 1 KiB, which the drop files fit in: a save of a
// longer message, or a sysop.log line that would take the log past it,
// fails as on a full disk: run-time error 101 with its report, the old
// message and the old log kept, no temporary file left, EXITINFO.BBS
// converted back to the host's layout.
TEST(HostLimits, AFileSizeLimitIsADiskWriteError) {
    struct Case {
        const char* what;
        std::string keys;
        std::string log;
    } cases[] = {
        {"the save", "W" + LongMessageKeys() + "/ES\r", OldLog},
        {"the log line", "Q", std::string(1000, '*') + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LimitNode at;
        at.node.Write("gfiles/sysop.log", c.log);
        harness::Program door(at.Options({{RLIMIT_FSIZE, 1024}}));
        ASSERT_TRUE(door.AwaitLine(MenuPrompt)) << Visible(door.LineBytes());
        door.SendLine(c.keys);
        EXPECT_EQ(door.Wait(20s), 101) << Visible(door.LocalBytes());
        const std::string& local = door.LocalBytes();
        EXPECT_NE(local.find(e2e::RunTimeReportHead(101)), std::string::npos) << Visible(local);
        EXPECT_NE(local.find(e2e::ReleaseLine), std::string::npos) << Visible(local);
        EXPECT_EQ(Visible(at.node.Read("gfiles/auto.msg")), Visible(OldMessage));
        EXPECT_EQ(at.node.Read("gfiles/sysop.log"), c.log);
        EXPECT_EQ(at.node.List("gfiles"), "auto.msg\nsysop.log\n");
        at.ExpectExitInfoBack();
    }
}

// The same under the launcher: its copies fit, the door ends with 101 and
// the host's EXITINFO.BBS, converted back by the door, is given back whole.
TEST(HostLimits, AFileSizeLimitUnderTheLauncherGivesTheHostsExitInfoBack) {
    doore2e::Board board;
    std::string node = board.Drop(2, "DORINFO2.DEF", {});
    const std::string original = harness::QbbsExitInfo();
    board.drives.node.Write("drop/node2/EXITINFO.BBS", original);
    const std::string oldMessage = board.Gfile("auto.msg");
    harness::StartOptions opts = board.Call({"1", "2", "17", node}, harness::LineKind::Fd);
    opts.limits = {{RLIMIT_FSIZE, 1024}};
    harness::Program call(opts);
    ASSERT_TRUE(call.AwaitLine(MenuPrompt)) << Visible(call.LineBytes());
    call.SendLine("W" + LongMessageKeys() + "/ES\r");
    EXPECT_EQ(call.Wait(20s), 101) << Visible(call.LocalBytes()) << call.ErrorBytes();
    EXPECT_EQ(board.Gfile("auto.msg"), oldMessage);
    EXPECT_EQ(board.Runs(), ".lock\n");
    std::string back = board.drives.node.Read("drop/node2/EXITINFO.BBS");
    ASSERT_EQ(back.size(), 644u);
    EXPECT_EQ(harness::CommonPartDiff(back, original), "");
    EXPECT_EQ(back[454], 1) << "the door's conversion, not the host's original";
}

// Sanitizer builds reserve terabytes of address space for their shadow.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool SmallAddressSpaces = false;
#else
constexpr bool SmallAddressSpaces = true;
#endif

// A whole call under each limit a host may set for its doors that leaves
// the program room to start: a small address space or data segment, few
// descriptors, a second of CPU time for a call that idles longer (its
// waits take none). The message is saved, the log line written, exit 0.
TEST(HostLimits, ACallRunsWholeUnderTheLimitsHostsSet) {
    struct Case {
        const char* what;
        int resource;
        std::uint64_t limit;
        bool addressSpace;
        std::chrono::milliseconds idle;
    } cases[] = {
        {"address space of 8 MiB", RLIMIT_AS, 8u << 20, true, 0ms},
        {"data segment of 1 MiB", RLIMIT_DATA, 1u << 20, true, 0ms},
        {"eight descriptors", RLIMIT_NOFILE, 8, false, 0ms},
        {"a second of CPU time", RLIMIT_CPU, 1, false, 2500ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.addressSpace && !SmallAddressSpaces) {
            continue;
        }
        LimitNode at;
        harness::Program door(at.Options({{c.resource, c.limit}}));
        ASSERT_TRUE(door.AwaitLine(MenuPrompt)) << Visible(door.LineBytes());
        door.SendLine("R ");
        ASSERT_TRUE(door.AwaitLine("Press any key to continue")) << Visible(door.LineBytes());
        door.SendLine("WHello world\r/ES\r");
        ASSERT_TRUE(door.AwaitLine("Your Auto-Message is now saved")) << Visible(door.LineBytes());
        door.AwaitLine("no such text", c.idle); // reading the line meanwhile
        door.SendLine("Q");
        EXPECT_EQ(door.Wait(20s), 0) << Visible(door.LocalBytes());
        const std::string msg = at.node.Read("gfiles/auto.msg");
        EXPECT_NE(msg.find("\r\n \r\nHello world\x01\r\n"), std::string::npos) << Visible(msg);
        EXPECT_NE(at.node.Read("gfiles/sysop.log"), OldLog);
        at.ExpectExitInfoBack();
    }
}

} // namespace
