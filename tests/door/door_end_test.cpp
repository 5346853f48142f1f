// The door's end: EndDoor with its sysop-log line and farewell, and the exit
// report at every termination, each run in a child process with the report
// installed in front of a stand-in for the I/O layer's exit procedure.
#include "door/door_end.h"

#include "doorkit/caller_info.h"
#include "doorkit/door_io.h"
#include "host/base/exit_chain.h"
#include "host/base/local_console.h"
#include "tests/harness/caller_harness.h"
#include "tests/harness/child.h"
#include "tests/harness/fake_clock.h"
#include "tests/harness/scratch_mount.h"

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <source_location>
#include <string>
#include <unistd.h>

using harness::ChildRun;
using harness::NodeDir;
using harness::Returned;
using harness::RunInChild;
using harness::Visible;

namespace {

const std::string Kit = "[kit exit]\r\n";

// Stands in for the I/O layer's exit procedure, which the report hands on to.
void StandInKitExit() {
    host::LocalWriteLn("[kit exit]");
}

// The report installed in front of the previous exit procedure, as the
// main block installs it.
void InstallReport(host::ExitProcedure previous = StandInKitExit) {
    host::ExitProc = previous;
    InstallExitReport();
}

void Caller(bool graphics, int hour, int minute, int second) {
    CallerInfo.LocalMode = true;
    CallerInfo.Graphics = graphics;
    CallerInfo.UserName = "JOE CALLER";
    CallerInfo.BbsName = "VELLORAN BBS";
    DoorState.CurrentColor = ColorAttr{0, 15, 0};
    harness::FakeClock::Set(harness::Reading(2024, 12, 21, 6, hour, minute, second));
}

harness::Node EndNode() {
    harness::Node node;
    node.Gfiles();
    return node;
}

ChildRun EndAt(const harness::Node& at, int hour = 14, int minute = 5, int second = 9) {
    return RunInChild(
        [=] {
            Caller(true, hour, minute, second);
            InstallReport();
            EndDoor();
        },
        at.Path());
}

const std::string Farewell = "\x1b[2J\x1b[H\r\n\r\n\r\n\r\n\r\n\r\n"
                             "\x1b[0;1;32;40mThanks for using this Vantor utility by Kaldoren \r\n"
                             "\r\n"
                             "And now back to Velloran Bbs\r\n"
                             "\r\n";
const std::string NormalReport = "Program terminated\r\nHalt code = 0\r\nNormal Exit\r\n";

} // namespace

TEST(EndDoor, AppendsTheLogLineSaysFarewellAndEndsWithZero) {
    harness::Node at = EndNode();
    at.Write("gfiles/sysop.log", "An earlier line\r\n");
    ChildRun run = EndAt(at);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, Farewell + NormalReport + Kit) << Visible(run.out);
    EXPECT_EQ(at.Read("gfiles/sysop.log"),
              "An earlier line\r\n [> Joe Caller entered a velloran at 14:05:09\r\n");
}

TEST(EndDoor, CreatesAMissingSysopLogHoldingTheOneLineWithTwoDigitFields) {
    harness::Node at = EndNode();
    ChildRun run = EndAt(at, 9, 5, 3);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(at.Read("gfiles/sysop.log"), " [> Joe Caller entered a velloran at 09:05:03\r\n");
    EXPECT_EQ(at.List("gfiles"), "sysop.log\n");
}

TEST(EndDoor, WithoutTovri4CfgEndsWithSevenAndLeavesTheLogUntouched) {
    harness::Node at = EndNode();
    at.Write("gfiles/sysop.log", "An earlier line\r\n");
    ASSERT_EQ(unlink((at / "tovri4.cfg").c_str()), 0);
    ChildRun run = EndAt(at);
    EXPECT_EQ(run.code, 7) << run.err;
    EXPECT_EQ(run.out, "Program terminated\r\nHalt code = 7\r\n"
                       "TOVRI4.CFG not found. Please consult the docs.\r\n" +
                           Kit)
        << Visible(run.out);
    EXPECT_EQ(at.Read("gfiles/sysop.log"), "An earlier line\r\n");
    EXPECT_EQ(at.List(), "gfiles\n");
}

// Where the line goes: GfilesPath and "sysop.log" joined with nothing between.
struct LogPlace {
    const char* what;
    std::string config;
    std::string log; // relative to the node directory
};

void PrintTo(const LogPlace& p, std::ostream* os) {
    *os << p.what;
}

class EndDoorLogPlace : public testing::TestWithParam<LogPlace> {};

TEST_P(EndDoorLogPlace, AppendsUnderGfilesPath) {
    const LogPlace& p = GetParam();
    NodeDir node;
    node.MakeDir("bbs/gfiles");
    node.Write("tovri4.cfg", p.config);
    std::string drive = node.Path();
    ChildRun run = RunInChild(
        [&] {
            setenv("DOS_DRIVE_C", drive.c_str(), 1);
            Caller(false, 23, 59, 59);
            InstallReport();
            EndDoor();
        },
        node.Path());
    EXPECT_EQ(run.code, 0) << run.err << Visible(run.out);
    EXPECT_EQ(node.Read(p.log), " [> Joe Caller entered a velloran at 23:59:59\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Paths, EndDoorLogPlace,
    testing::Values(LogPlace{"DosPath", "C:\\BBS\\GFILES\\\r\n", "bbs/gfiles/sysop.log"},
                    LogPlace{"ExtraLines", "C:\\BBS\\GFILES\\\r\nC:\\OTHER\\\r\n",
                             "bbs/gfiles/sysop.log"},
                    LogPlace{"EmptyConfig", "", "sysop.log"},
                    LogPlace{"NoClosingBackslash", "bbs\\gfiles\r\n", "bbs/gfilessysop.log"}),
    [](const testing::TestParamInfo<LogPlace>& info) { return std::string(info.param.what); });

TEST(EndDoor, WithoutTheGfilesDirectoryARunTimeErrorAndNoFarewell) {
    harness::Node at = EndNode();
    at.Write("tovri4.cfg", at / "nowhere/\r\n");
    ChildRun run = EndAt(at);
    EXPECT_EQ(run.code, 3) << run.err;
    const std::string head = "Program terminated\r\nRun-time error occurred\r\nExitcode = 3\r\n"
                             "Address of error:\r\n  Segment: 6\r\n  Offset:  ";
    ASSERT_EQ(run.out.substr(0, head.size()), head) << Visible(run.out);
    EXPECT_EQ(run.out.find("Thanks"), std::string::npos);
    EXPECT_FALSE(at.Exists("nowhere"));
}

TEST(EndDoor, ASysopLogThatCannotBeWrittenIsARunTimeErrorLeavingItUntouched) {
    harness::Node at = EndNode();
    at.Write("gfiles/sysop.log", "An earlier line\r\n");
    harness::ScratchMount mount;
    if (!mount.ReadOnly(at / "gfiles")) {
        GTEST_SKIP() << "no read-only bind mount can be made here";
    }
    ChildRun run = EndAt(at);
    EXPECT_EQ(run.code, 5) << run.err;
    EXPECT_EQ(run.out.find("Thanks"), std::string::npos) << Visible(run.out);
    EXPECT_EQ(at.Read("gfiles/sysop.log"), "An earlier line\r\n");
}

// The report of a halt: the code and the reason's text, if it has one.
struct HaltCase {
    int code;
    std::string reason; // the reason line, empty for none
};

void PrintTo(const HaltCase& c, std::ostream* os) {
    *os << c.code;
}

class ExitReportHalt : public testing::TestWithParam<HaltCase> {};

TEST_P(ExitReportHalt, ReportsTheCodeAndItsReasonLocallyOnly) {
    const HaltCase& c = GetParam();
    harness::Node at = EndNode();
    ChildRun run = RunInChild(
        [&] {
            InstallReport();
            host::Halt(c.code);
        },
        at.Path());
    EXPECT_EQ(run.code, c.code);
    std::string reason = c.reason.empty() ? "" : c.reason + "\r\n";
    EXPECT_EQ(run.out,
              "Program terminated\r\nHalt code = " + std::to_string(c.code) + "\r\n" + reason + Kit)
        << Visible(run.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(at.List("gfiles"), ""); // only EndDoor writes the log line
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ExitReportHalt,
    testing::Values(HaltCase{0, "Normal Exit"}, HaltCase{1, "Carrier Lost!"},
                    HaltCase{2, "Time Limit Exceeded"}, HaltCase{3, "User inactivity timeout"},
                    HaltCase{4, "Exitinfo.bbs not found"}, HaltCase{5, "Dorinfo?.Def not found"},
                    HaltCase{6, "Directory read/change error"},
                    HaltCase{7, "TOVRI4.CFG not found. Please consult the docs."}, HaltCase{8, ""},
                    HaltCase{200, ""}, HaltCase{255, ""}),
    [](const testing::TestParamInfo<HaltCase>& info) {
        return "Code" + std::to_string(info.param.code);
    });

TEST(ExitReport, ARunTimeErrorShowsItsNumberAndLocationAndSilencesThePlatform) {
    std::source_location where = std::source_location::current();
    ChildRun run = RunInChild([&] {
        InstallReport();
        host::RunError(5, host::RunOp::Write, "auto.msg", where);
    });
    EXPECT_EQ(run.code, 5);
    EXPECT_EQ(run.out, "Program terminated\r\nRun-time error occurred\r\nExitcode = 5\r\n"
                       "Address of error:\r\n  Segment: 4\r\n  Offset:  " +
                           std::to_string(where.line()) + "\r\n" + Kit)
        << Visible(run.out);
    EXPECT_EQ(run.err, ""); // the location was cleared: no report of the platform's own
}

TEST(ExitReport, InstallingItSavesTheProcedureBeforeAndReportsNothing) {
    ChildRun run = RunInChild([] {
        InstallReport();
        std::string s = host::ExitProc == &ExitReport ? "installed" : "not installed";
        s += SavedExitProc == &StandInKitExit ? ", saved" : ", not saved";
        if (write(STDERR_FILENO, s.data(), s.size()) < 0) {
            _exit(1);
        }
    });
    EXPECT_EQ(run.code, Returned);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "installed, saved");
}

namespace {
void KitExitToStderr() {
    if (write(STDERR_FILENO, "[kit exit]", 10) < 0) {
        _exit(1);
    }
}
} // namespace

TEST(ExitReport, AFailedReportWriteIsARunTimeErrorAndTheChainGoesOn) {
    ChildRun run = RunInChild([] {
        int full = open("/dev/full", O_WRONLY);
        if (full < 0 || dup2(full, STDOUT_FILENO) < 0) {
            _exit(99);
        }
        InstallReport(KitExitToStderr);
        host::Halt(0);
    });
    if (run.code == 99) {
        GTEST_SKIP() << "no /dev/full here";
    }
    EXPECT_EQ(run.code, 101);
    EXPECT_EQ(run.err.substr(0, 10), "[kit exit]") << run.err;
}
