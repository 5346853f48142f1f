// The door started in a node directory the way a host starts it: missing
// and short drop files, and a 644-byte EXITINFO.BBS that is 476 bytes on
// disk while the door runs and 644 again however the door ends.
#include "tests/e2e/exit_reports.h"
#include "tests/harness/caller_harness.h"
#include "tests/harness/exitinfo_records.h"
#include "tests/harness/node.h"

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

using harness::Count;
using harness::NodeDir;
using harness::Program;
using harness::StartOptions;
using harness::Visible;

namespace {

using e2e::ReleaseLine;
const std::string ToRa = "\xFE Converting EXITINFO.BBS to RA 0.03 format\r\n";
const std::string ToQbbs = "\xFE Converting EXITINFO.BBS to QuickBBS 2.64 format\r\n";
const std::string MenuPrompt = "What do you want to do <RWQ> ? ";

// A node for a caller on `port`, with the config the normal end needs.
harness::Node DropNode(const std::string& port, std::string_view exitInfo,
                       std::string_view exitInfoName = "exitinfo.bbs") {
    harness::Node node;
    node.DropFiles({.bbsName = "TEST BBS", .port = port}, exitInfo, exitInfoName).Gfiles();
    return node;
}

StartOptions In(const NodeDir& node) {
    StartOptions opts;
    opts.directory = node.Path();
    return opts;
}

// The 644-byte file after a conversion there and back: the common part and
// the bytes at 453 and 635 kept, byte 454 set, the twenty texts emptied.
void ExpectConvertedBack(const std::string& back, const std::string& original) {
    ASSERT_EQ(back.size(), 644u);
    EXPECT_EQ(harness::CommonPartDiff(back, original), "");
    EXPECT_EQ(back[453], original[453]);
    EXPECT_EQ(back[454], 1);
    for (std::size_t off = 455; off <= 626; off += 9) {
        EXPECT_EQ(back[off], 0) << "text at " << off;
    }
    EXPECT_EQ(harness::TextAt(back, 635), harness::TextAt(original, 635));
}

} // namespace

TEST(DropFilesE2E, NoDorInfoEndsWithFive) {
    NodeDir node;
    Program door(In(node));
    EXPECT_EQ(door.Wait(), 5);
    EXPECT_EQ(door.LocalBytes(), e2e::HaltReport(5, "Dorinfo?.Def not found") + ReleaseLine)
        << Visible(door.LocalBytes());
    EXPECT_EQ(door.ErrorBytes(), "tovri4: dorinfo1.def not found in " + node.Path() + "\n");
}

TEST(DropFilesE2E, NoExitInfoEndsWithFour) {
    NodeDir node;
    node.Write("dorinfo1.def", harness::DorInfo({.bbsName = "TEST BBS", .port = "COM0"}));
    Program door(In(node));
    EXPECT_EQ(door.Wait(), 4);
    EXPECT_EQ(door.LocalBytes(), e2e::HaltReport(4, "Exitinfo.bbs not found") + ReleaseLine)
        << Visible(door.LocalBytes());
    EXPECT_EQ(door.ErrorBytes(), "tovri4: exitinfo.bbs not found in " + node.Path() + "\n");
}

TEST(DropFilesE2E, ShortExitInfoIsARunTimeError) {
    harness::Node node = DropNode("COM0", std::string(400, '\0'));
    Program door(In(node));
    EXPECT_EQ(door.Wait(), 100);
    const std::string& local = door.LocalBytes();
    EXPECT_EQ(local.rfind(e2e::RunTimeReportHead(100), 0), 0u) << Visible(local);
    EXPECT_TRUE(local.ends_with(ReleaseLine)) << Visible(local);
    EXPECT_EQ(node.Read("exitinfo.bbs"), std::string(400, '\0'));
    EXPECT_EQ(door.ErrorBytes(),
              "tovri4: exitinfo.bbs in " + node.Path() + " is shorter than a 476-byte record\n");
}

TEST(DropFilesE2E, QbbsExitInfoConvertedForTheRunAndBackAtANormalEnd) {
    std::string original = harness::QbbsExitInfo();
    harness::Node node = DropNode("COM0", original, "EXITINFO.BBS");
    Program door(In(node));
    ASSERT_TRUE(door.AwaitLocal(MenuPrompt)) << Visible(door.LocalBytes());
    EXPECT_EQ(node.Read("EXITINFO.BBS").size(), 476u);
    EXPECT_EQ(node.List(), "EXITINFO.BBS\ndorinfo1.def\ngfiles\ntovri4.cfg\n");

    door.SendLocal("Q");
    EXPECT_EQ(door.Wait(), 0) << Visible(door.LocalBytes());
    ExpectConvertedBack(node.Read("EXITINFO.BBS"), original);
    EXPECT_EQ(node.List(), "EXITINFO.BBS\ndorinfo1.def\ngfiles\ntovri4.cfg\n");

    const std::string& local = door.LocalBytes();
    EXPECT_EQ(local.rfind(ToRa, 0), 0u) << Visible(local);
    EXPECT_TRUE(local.ends_with("Halt code = 0\r\nNormal Exit\r\n" + ToQbbs + ReleaseLine))
        << Visible(local);
    EXPECT_EQ(Count(local, ReleaseLine), 1u) << Visible(local);
    EXPECT_EQ(Count(local, ToQbbs), 1u) << Visible(local);
}

TEST(DropFilesE2E, QbbsExitInfoConvertedBackAfterSighup) {
    std::string original = harness::QbbsExitInfo();
    harness::Node node = DropNode("COM0", original);
    Program door(In(node));
    ASSERT_TRUE(door.AwaitLocal(MenuPrompt)) << Visible(door.LocalBytes());
    EXPECT_EQ(node.Read("exitinfo.bbs").size(), 476u);

    door.Signal(SIGHUP);
    EXPECT_EQ(door.Wait(), 1) << Visible(door.LocalBytes());
    ExpectConvertedBack(node.Read("exitinfo.bbs"), original);
    EXPECT_TRUE(
        door.LocalBytes().ends_with("Halt code = 1\r\nCarrier Lost!\r\n" + ToQbbs + ReleaseLine))
        << Visible(door.LocalBytes());
}

// A port with nothing attached has no carrier: the door ends at its first
// check, and the file is converted back all the same.
TEST(DropFilesE2E, QbbsExitInfoConvertedBackWhenTheCarrierIsGone) {
    std::string original = harness::QbbsExitInfo();
    harness::Node node = DropNode("COM1", original);
    Program door(In(node));
    EXPECT_EQ(door.Wait(), 1) << Visible(door.LocalBytes());
    ExpectConvertedBack(node.Read("exitinfo.bbs"), original);
    const std::string& local = door.LocalBytes();
    EXPECT_EQ(local.rfind(ToRa, 0), 0u) << Visible(local);
    EXPECT_TRUE(local.ends_with("Halt code = 1\r\nCarrier Lost!\r\n" + ToQbbs + ReleaseLine))
        << Visible(local);
}

// The caller hangs up at the menu of a live line.
TEST(DropFilesE2E, QbbsExitInfoConvertedBackWhenTheCallerHangsUp) {
    std::string original = harness::QbbsExitInfo();
    harness::Node node = DropNode("COM1", original);
    StartOptions opts = In(node);
    opts.line = harness::LineKind::Fd;
    Program door(opts);
    ASSERT_TRUE(door.AwaitLine(MenuPrompt)) << Visible(door.LineBytes());
    EXPECT_EQ(node.Read("exitinfo.bbs").size(), 476u);

    door.HangUp();
    EXPECT_EQ(door.Wait(), 1) << Visible(door.LocalBytes());
    ExpectConvertedBack(node.Read("exitinfo.bbs"), original);
    EXPECT_TRUE(
        door.LocalBytes().ends_with("Halt code = 1\r\nCarrier Lost!\r\n" + ToQbbs + ReleaseLine))
        << Visible(door.LocalBytes());
    // Progress and release lines are the sysop's alone.
    EXPECT_EQ(door.LineBytes().find("\xFE"), std::string::npos) << Visible(door.LineBytes());
}

TEST(DropFilesE2E, OnlyA644ByteFileIsConverted) {
    for (std::size_t size : {645u, 1000u, 476u}) {
        std::string bytes = harness::QbbsExitInfo();
        bytes.resize(size, '\x77');
        harness::Node node = DropNode("COM1", bytes);
        Program door(In(node));
        EXPECT_EQ(door.Wait(), 1) << size;
        EXPECT_EQ(node.Read("exitinfo.bbs"), bytes) << size;
        EXPECT_EQ(door.LocalBytes().find("Converting"), std::string::npos)
            << size << Visible(door.LocalBytes());
    }
}

// A host on Linux: capital names and LF line ends, the names kept as the
// host spelled them.
TEST(DropFilesE2E, CapitalNamesAndLfLineEnds) {
    NodeDir node;
    node.Write("DORINFO1.DEF", harness::Fixture("dropfiles/lf/DORINFO1.DEF"));
    std::string original = harness::QbbsExitInfo();
    node.Write("EXITINFO.BBS", original);
    Program door(In(node)); // COM2, with nothing attached
    EXPECT_EQ(door.Wait(), 1) << Visible(door.LocalBytes());
    EXPECT_EQ(node.List(), "DORINFO1.DEF\nEXITINFO.BBS\n");
    ExpectConvertedBack(node.Read("EXITINFO.BBS"), original);
}

// Gone by the time the door ends: the report has been given for the run's
// own code, and the process ends at once with 4, without the release line.
TEST(DropFilesE2E, ExitInfoMissingAtTheBackConversionEndsWithFour) {
    harness::Node node = DropNode("COM0", harness::QbbsExitInfo());
    Program door(In(node));
    ASSERT_TRUE(door.AwaitLocal(MenuPrompt)) << Visible(door.LocalBytes());
    std::remove((node / "exitinfo.bbs").c_str());
    door.SendLocal("Q");
    EXPECT_EQ(door.Wait(), 4) << Visible(door.LocalBytes());
    EXPECT_TRUE(door.LocalBytes().ends_with("Halt code = 0\r\nNormal Exit\r\n" + ToQbbs))
        << Visible(door.LocalBytes());
    EXPECT_FALSE(node.Exists("exitinfo.bbs"));
}

// Found by the directory search but not a file that opens: a run-time error
// with the DOS error as code, not "not found".
TEST(DropFilesE2E, DorInfoThatCannotBeOpenedIsARunTimeError) {
    NodeDir node;
    node.MakeDir("dorinfo1.def");
    node.Write("exitinfo.bbs", harness::RaExitInfo());
    Program door(In(node));
    EXPECT_EQ(door.Wait(), 5);
    EXPECT_EQ(door.LocalBytes().rfind(e2e::RunTimeReportHead(5), 0), 0u)
        << Visible(door.LocalBytes());
    EXPECT_TRUE(door.LocalBytes().ends_with(ReleaseLine)) << Visible(door.LocalBytes());
}
