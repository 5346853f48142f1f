// The exit report of the real door at its different endings: on the local
// side only, with the halt code and its reason or the run-time error's
// number and location.
#include "tests/e2e/door_node.h"

#include <csignal>
#include <gtest/gtest.h>

using namespace doore2e;
using harness::Program;
using harness::Visible;

namespace {

std::string HaltReport(int code, const std::string& reason) {
    return e2e::HaltReport(code, reason) + ReleaseLine;
}

// The run-time form up to the offset, which is where in the door it failed.
void ExpectRunTimeReport(const std::string& report, int code, int segment) {
    const std::string head = e2e::RunTimeReportHead(code) +
                             "Address of error:\r\n  Segment: " + std::to_string(segment) +
                             "\r\n  Offset:  ";
    ASSERT_EQ(report.substr(0, head.size()), head) << Visible(report);
    std::string rest = report.substr(head.size());
    std::size_t digits = rest.find_first_not_of("0123456789");
    EXPECT_GT(digits, 0u) << Visible(rest);
    EXPECT_EQ(rest.substr(digits), "\r\n" + ReleaseLine) << Visible(rest);
}

} // namespace

TEST(ExitReportEnd, ANormalEndReportsHaltCodeZero) {
    harness::Node at = DoorNode(true);
    Program door(at.Options("Q"));
    EXPECT_EQ(door.Wait(), 0);
    std::string local = door.LocalBytes();
    std::string report = HaltReport(0, "Normal Exit");
    ASSERT_GE(local.size(), report.size());
    EXPECT_EQ(local.substr(local.size() - report.size()), report) << Visible(local);
}

TEST(ExitReportEnd, AMissingDropFileReportsItsCodeAndReason) {
    for (const char* missing : {"dorinfo1.def", "exitinfo.bbs"}) {
        harness::Node at = DoorNode(true);
        ASSERT_EQ(unlink((at.ProgramDir() + "/" + missing).c_str()), 0);
        Program door(at.Options());
        bool dorinfo = std::string(missing) == "dorinfo1.def";
        EXPECT_EQ(door.Wait(), dorinfo ? 5 : 4);
        EXPECT_EQ(door.LocalBytes(), dorinfo ? HaltReport(5, "Dorinfo?.Def not found")
                                             : HaltReport(4, "Exitinfo.bbs not found"))
            << Visible(door.LocalBytes());
    }
}

TEST(ExitReportEnd, AHangUpSignalReportsCarrierLost) {
    harness::Node at = DoorNode(false);
    Program door(at.Options());
    ASSERT_TRUE(door.AwaitLocal("? ")) << Visible(door.LocalBytes());
    door.Signal(SIGTERM);
    EXPECT_EQ(door.Wait(), 1);
    std::string local = door.LocalBytes();
    std::string report = HaltReport(1, "Carrier Lost!");
    ASSERT_GE(local.size(), report.size()) << Visible(local);
    EXPECT_EQ(local.substr(local.size() - report.size()), report) << Visible(local);
    EXPECT_EQ(at.List("bbs/gfiles"), ""); // only the normal end writes the log line
}

TEST(ExitReportEnd, ARunTimeErrorReportsItsNumberAndLocation) {
    // R without tovri4.cfg: the configuration is read untested there.
    harness::Node at = DoorNode(false);
    ASSERT_EQ(unlink((at.ProgramDir() + "/tovri4.cfg").c_str()), 0);
    Program door(at.Options("R"));
    EXPECT_EQ(door.Wait(), 2);
    ExpectRunTimeReport(AfterChoice(door.LocalBytes(), 'R'), 2, 1);
    // The report took the platform's place; standard error names the file.
    EXPECT_EQ(door.ErrorBytes(), "tovri4: tovri4.cfg not found in " + at.ProgramDir() + "\n");
}

// A caller on the line: the report of each ending stays on the local side.
TEST(ExitReportEnd, OnTheLineAHangUpReportsCarrierLostLocallyOnly) {
    harness::Node at = DoorNode(true, "COM1");
    Program door(at.Options("", LineKind::Fd));
    ASSERT_TRUE(door.AwaitLine("? ")) << Visible(door.LineBytes());
    door.HangUp();
    EXPECT_EQ(door.Wait(), 1);
    std::string local = door.LocalBytes();
    std::string report = HaltReport(1, "Carrier Lost!");
    ASSERT_GE(local.size(), report.size()) << Visible(local);
    EXPECT_EQ(local.substr(local.size() - report.size()), report) << Visible(local);
    EXPECT_EQ(at.List("bbs/gfiles"), "");
}

TEST(ExitReportEnd, OnTheLineTheTimeLimitReportsTimeLimitExceeded) {
    // One minute left, and the first check of the clock sees a new minute.
    harness::Node at = DoorNode(false, "COM1");
    at.WriteProgramFile(
        "dorinfo1.def",
        harness::DorInfo(
            {.bbsName = "VELLORAN BBS", .first = "JOE", .last = "CALLER", .timeLeft = "1"}));
    auto options = at.Options("", LineKind::Fd);
    if (!HoldClock(options, "2024-12-21 12:00:30")) {
        GTEST_SKIP() << "libfaketime is not installed";
    }
    Program door(options);
    EXPECT_EQ(door.Wait(), 2);
    std::string local = door.LocalBytes();
    std::string report = HaltReport(2, "Time Limit Exceeded");
    ASSERT_GE(local.size(), report.size()) << Visible(local);
    EXPECT_EQ(local.substr(local.size() - report.size()), report) << Visible(local);
    EXPECT_EQ(door.LineBytes().find("Program terminated"), std::string::npos);
    EXPECT_EQ(door.LineBytes().find("Halt code"), std::string::npos);
}

TEST(ExitReportEnd, OnTheLineARunTimeErrorIsReportedLocallyOnly) {
    harness::Node at = DoorNode(true, "COM1");
    ASSERT_EQ(unlink((at.ProgramDir() + "/tovri4.cfg").c_str()), 0);
    Program door(at.Options("", LineKind::Fd));
    door.SendLine("R");
    EXPECT_EQ(door.Wait(), 2);
    ExpectRunTimeReport(AfterChoice(door.LocalBytes(), 'R'), 2, 1);
    EXPECT_EQ(AfterChoice(door.LineBytes(), 'R'), "") << Visible(door.LineBytes());
}
