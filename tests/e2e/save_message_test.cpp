// W and "/ES" with the real door: the new auto.msg as the save writes it,
// and a save that fails leaving the old message exactly as it was.
#include "tests/e2e/door_node.h"
#include "tests/e2e/exit_reports.h"
#include "tests/harness/scratch_mount.h"

#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace doore2e;
using harness::Program;
using harness::Visible;

namespace {

// The tests compare this and NewMessage byte for byte. They differ in caller, time and text, so a
// file mixing the two equals neither.
const std::string OldMessage = "Old Caller #3 on 01-01-93 at 10:00:00\x01\r\n \r\nold line\x01\r\n";
// The date and time in this header must match the clock that SaveOptions holds: 2024-12-21 becomes
// 12-21-24. Changing one means changing the other.
const std::string NewMessage = "Joe Caller #12  on 12-21-24 at 14:05:09\x01\r\n"
                               " \r\n"
                               "Hello there\x01\r\n"
                               "second line\x01\r\n";

// W, two lines, "/ES", then Q; the clock held at 21 December 2024, 14:05:09.
StartOptions SaveOptions(const harness::Node& at) {
    StartOptions options = at.Options("WHello there\rsecond line\r/ES\rQ");
    HoldClock(options, "2024-12-21 14:05:09");
    return options;
}

// The argument is just a probe; an empty result means the clock cannot be held, and tests that
// depend on exact header times skip themselves.
bool ClockFrozen() {
    return !FrozenClock("x").empty();
}

// Opens the path afresh on each call, so a file put in place of the old one under the same name is
// picked up by the next read.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(SaveMessage, WritesTheNewMessageThatRThenShows) {
    if (!ClockFrozen()) {
        GTEST_SKIP() << "libfaketime is not installed";
    }
    harness::Node at = DoorNode(false);
    at.WriteGfile("auto.msg", OldMessage);
    StartOptions options = SaveOptions(at);
    // Replaces the keys but keeps the held clock: after the save, R shows the message, the space
    // answers its pause and Q leaves.
    options.stdinBytes = "WHello there\rsecond line\r/ES\rR Q";
    Program door(options);
    EXPECT_EQ(door.Wait(), 0) << Visible(door.LocalBytes());
    EXPECT_EQ(at.Gfile("auto.msg"), NewMessage) << Visible(at.Gfile("auto.msg"));
    // The exact listing also catches a working file left behind by the save.
    EXPECT_EQ(at.List("bbs/gfiles"), "auto.msg\nsysop.log\n");
    std::string saving = "\r\nSaving your Auto-Message......";
    EXPECT_NE(door.LocalBytes().find(saving), std::string::npos) << Visible(door.LocalBytes());
    std::string shown =
        Viewer(false, {Shown("Joe Caller #12  on 12-21-24 at 14:05:09\x01"), Shown(" "),
                       Shown("Hello there\x01"), Shown("second line\x01")});
    // Q's output follows the message, so just the first shown.size() bytes are compared.
    std::string after = AfterChoice(door.LocalBytes(), 'R');
    EXPECT_EQ(after.substr(0, shown.size()), shown) << Visible(after);
}

// Dates past January 2038, where a 32-bit count of seconds ends, are read
// and written as any other (also on 32-bit machines).
TEST(SaveMessage, TheHeaderDatePast2038) {
    if (!ClockFrozen()) {
        GTEST_SKIP() << "libfaketime is not installed";
    }
    struct Case {
        const char* clock;
        const char* header;
    } cases[] = {
        {"2038-01-19 03:14:08", "Joe Caller #12  on 01-19-38 at 03:14:08\x01\r\n"},
        {"2040-02-29 23:59:58", "Joe Caller #12  on 02-29-40 at 23:59:58\x01\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        harness::Node at = DoorNode(false);
        StartOptions options = at.Options("WHello there\r/ES\rQ");
        HoldClock(options, c.clock);
        Program door(options);
        EXPECT_EQ(door.Wait(), 0) << Visible(door.LocalBytes());
        std::string saved = at.Gfile("auto.msg");
        // Takes the first line with its line feed. Without one, npos + 1 wraps to 0 and the empty
        // result fails the comparison.
        EXPECT_EQ(saved.substr(0, saved.find('\n') + 1), c.header) << Visible(saved);
    }
}

TEST(SaveMessage, AnotherNodeReadingMeanwhileSeesTheOldOrTheNewMessageWhole) {
    if (!ClockFrozen()) {
        GTEST_SKIP() << "libfaketime is not installed";
    }
    harness::Node at = DoorNode(false);
    at.WriteGfile("auto.msg", OldMessage);
    std::string path = at.GfilesDir() + "/auto.msg";
    Program door(SaveOptions(at));
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    // Not atomic: the reader thread alone writes it, and the test looks at it after join().
    std::string torn;
    std::thread reader([&] {
        while (!done) {
            std::string seen = ReadWhole(path);
            if (seen != OldMessage && seen != NewMessage && torn.empty()) {
                torn = seen;
            }
            ++reads;
        }
    });
    // The exit code is kept and checked after the join, because leaving the test with the thread
    // still joinable would terminate the whole program.
    int code = door.Wait();
    done = true;
    reader.join();
    EXPECT_EQ(code, 0);
    // Without a single read the check on torn would pass while proving nothing.
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(torn, "") << Visible(torn);
    EXPECT_EQ(at.Gfile("auto.msg"), NewMessage);
}

// Every failure ends the door as a run-time error with the DOS error number;
// the old message stays exactly as it was and nothing is left beside it.
namespace {

// The name picks the setup in the test body and becomes part of the test's name, so it must be
// letters and digits. The code is expected both as the exit status and in the run-time report.
struct Failure {
    const char* what;
    int code;
};

void PrintTo(const Failure& f, std::ostream* os) {
    *os << f.what;
}

class SaveFails : public testing::TestWithParam<Failure> {};

} // namespace

TEST_P(SaveFails, EndsWithTheErrorNumberAndKeepsTheOldMessage) {
    const Failure& f = GetParam();
    // A std::string makes the comparisons below look at characters, not pointers.
    const std::string what = f.what;
    harness::Node at = DoorNode(false);
    at.WriteGfile("auto.msg", OldMessage);
    harness::ScratchMount mount;
    std::string filler;
    if (what == "NoTovri4Cfg") {
        ASSERT_EQ(unlink((at.ProgramDir() + "/tovri4.cfg").c_str()), 0);
    } else if (what == "NoUsernumTvr") {
        ASSERT_EQ(unlink((at.ProgramDir() + "/usernum.tvr").c_str()), 0);
    } else if (what == "NoGfilesDirectory") {
        // Points the door at a directory that does not exist; the real gfiles directory keeps the
        // old message for the checks below.
        at.WriteProgramFile("tovri4.cfg", "C:\\BBS\\NOWHERE\\\r\n");
    } else if (what == "DiskFull") {
        if (!mount.Tmpfs(at.GfilesDir(), "64k")) {
            GTEST_SKIP() << "no tmpfs can be mounted here";
        }
        // The new tmpfs hides the file written earlier, so the old message is written again, and
        // before the filler takes the remaining space.
        at.WriteGfile("auto.msg", OldMessage);
        ASSERT_TRUE(harness::FillDisk(at.GfilesDir() + "/filler"));
        filler = "filler\n";
    } else if (what == "ReadOnlyDirectory") {
        // The old message is already in place here, since nothing can be written once the mount is
        // read-only.
        if (!mount.ReadOnly(at.GfilesDir())) {
            GTEST_SKIP() << "no read-only bind mount can be made here";
        }
    }
    Program door(at.Options("WHello there\r/ES\rQ"));
    EXPECT_EQ(door.Wait(), f.code) << Visible(door.LocalBytes());
    EXPECT_EQ(at.Gfile("auto.msg"), OldMessage);
    EXPECT_EQ(at.List("bbs/gfiles"), "auto.msg\n" + filler);
    std::string local = door.LocalBytes();
    std::string report = e2e::RunTimeReportHead(f.code);
    // This line shows that the door got as far as saving; the missing "now saved" and farewell
    // texts show that it stopped there and never acted on the Q.
    EXPECT_NE(local.find("Saving your Auto-Message......"), std::string::npos) << Visible(local);
    EXPECT_NE(local.find(report), std::string::npos) << Visible(local);
    EXPECT_EQ(local.find("Your Auto-Message is now saved"), std::string::npos);
    EXPECT_EQ(local.find("Thanks for using"), std::string::npos);
}

// As DOS error numbers, 2 is file not found, 3 path not found, 5 access denied and 101 a disk
// write error.
INSTANTIATE_TEST_SUITE_P(Failures, SaveFails,
                         testing::Values(Failure{"NoTovri4Cfg", 2}, Failure{"NoUsernumTvr", 2},
                                         Failure{"NoGfilesDirectory", 3}, Failure{"DiskFull", 101},
                                         Failure{"ReadOnlyDirectory", 5}),
                         [](const testing::TestParamInfo<Failure>& info) {
                             return std::string(info.param.what);
                         });
