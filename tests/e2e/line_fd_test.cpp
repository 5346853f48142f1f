// The door with its caller on COM1 bound to one end of a socketpair
// (FOSSIL_COM1=fd:3): the bytes on the line, the local copy, the keys from
// both sides and the hang-up.
#include "tests/harness/caller_harness.h"

#include <gtest/gtest.h>

#include <string>

using harness::NodeDir;
using harness::Program;
using harness::StartOptions;
using harness::Visible;

namespace {

// The colour sequences the menu uses (black background, no blink).
std::string Fg(int fg) {
    static const char digit[] = "04261537";
    return std::string("\x1b[0;") + (fg > 7 ? "1" : "0") + ";3" + digit[fg & 7] + ";40m";
}

const std::string Release = "\xFE De-initializing FOSSIL\r\n";

// Everything the caller sees up to the menu prompt, with ANSI on.
std::string MenuOnLine(const std::string& bbsName) {
    return Fg(11) + "Fossil installed\r\n" + Fg(15) + "\x1b[2J" + Fg(11) +
           "            Welcome to the Corvalis Door v4 for Vantor\r\n" + Fg(15) +
           "                                 By Kaldoren\r\n" + "\r\n\r\n\r\n" + Fg(3) +
           "What would you like to do? \r\n" + "\r\n" + Fg(14) + "<" + Fg(11) + "R" + Fg(14) + ">" +
           Fg(3) + "ead OLD Auto Message\r\n" + Fg(14) + "<" + Fg(11) + "W" + Fg(14) + ">" + Fg(3) +
           "rite NEW Auto Message\r\n" + Fg(14) + "<" + Fg(11) + "Q" + Fg(14) + ">" + Fg(3) +
           "uit to " + bbsName + "\r\n" + "\r\n" + "What do you want to do " + Fg(14) + "<" +
           Fg(11) + "RWQ" + Fg(14) + ">" + Fg(15) + " ? ";
}

const std::string CarrierLostReport = "Program terminated\r\n"
                                      "Halt code = 1\r\n"
                                      "Carrier Lost!\r\n" +
                                      Release;

// A node whose caller is on COM1 with ANSI graphics.
void LayOut(const NodeDir& node, std::string_view port = "COM1", std::string_view timeLeft = "60") {
    node.Write("dorinfo1.def",
               harness::DorInfo("THE BLUE-GREEN BOARD", port, "JOHN", "DOE", "1", timeLeft));
    node.Write("exitinfo.bbs", std::string(476, '\0'));
    node.MakeDir("gfiles");
    node.Write("tovri4.cfg", node.Path() + "/gfiles/\r\n");
}

StartOptions Remote(const NodeDir& node) {
    StartOptions opts;
    opts.directory = node.Path();
    opts.line = harness::LineKind::Fd;
    return opts;
}

} // namespace

TEST(LineFdE2E, MenuArrivesExactlyAndTheLocalCopyMatches) {
    NodeDir node;
    LayOut(node);
    Program door(Remote(node));
    const std::string menu = MenuOnLine("The Blue-Green Board");
    ASSERT_TRUE(door.AwaitLine(menu)) << Visible(door.LineBytes());
    EXPECT_EQ(door.LineBytes(), menu) << Visible(door.LineBytes());
    ASSERT_TRUE(door.AwaitLocal(menu)) << Visible(door.LocalBytes());
    EXPECT_EQ(door.LocalBytes(), menu) << Visible(door.LocalBytes());

    // A key the menu does not take is not echoed; one it takes is.
    door.SendLine("xr");
    ASSERT_TRUE(door.AwaitLine(menu + Fg(14) + "R\r\n")) << Visible(door.LineBytes());

    door.HangUp();
    EXPECT_EQ(door.Wait(), 1);
    EXPECT_EQ(door.LocalBytes().substr(door.LocalBytes().size() - CarrierLostReport.size()),
              CarrierLostReport)
        << Visible(door.LocalBytes());
}

TEST(LineFdE2E, TheSysopsKeyWinsOverAWaitingLineByte) {
    NodeDir node;
    LayOut(node);
    StartOptions opts = Remote(node);
    opts.lineBytes = "q"; // waiting on the line
    opts.stdinBytes = "r";
    Program door(opts);
    const std::string menu = MenuOnLine("The Blue-Green Board");
    ASSERT_TRUE(door.AwaitLine(menu + Fg(14) + "R\r\n")) << Visible(door.LineBytes());
    // Then the caller's Q ends the door normally.
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_NE(door.LineBytes().find(Fg(14) + "Q\r\n"), std::string::npos)
        << Visible(door.LineBytes());
}

TEST(LineFdE2E, ALineByteZeroStartsAnExtendedPair) {
    NodeDir node;
    LayOut(node);
    StartOptions opts = Remote(node);
    // 0 then 'q' is an extended key whose second code the menu takes as Q.
    opts.lineBytes = std::string("\0q", 2);
    Program door(opts);
    EXPECT_EQ(door.Wait(), 0);
    const std::string menu = MenuOnLine("The Blue-Green Board");
    const std::string expected = menu + Fg(14) + "Q\r\n";
    EXPECT_EQ(door.LineBytes().substr(0, expected.size()), expected) << Visible(door.LineBytes());
}

TEST(LineFdE2E, OffOnTheCallersPortEndsAtOnceThroughTheNormalEnd) {
    NodeDir node;
    LayOut(node);
    StartOptions opts = Remote(node);
    opts.env["FOSSIL_COM1"] = "off";
    Program door(opts);
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_EQ(door.LocalBytes().find("Fossil installed"), std::string::npos)
        << Visible(door.LocalBytes());
    EXPECT_NE(door.LocalBytes().find("Normal Exit\r\n"), std::string::npos)
        << Visible(door.LocalBytes());
    EXPECT_NE(node.Read("gfiles/sysop.log").find("entered a velloran"), std::string::npos);
}

TEST(LineFdE2E, APortWithNothingAttachedIsALostCarrier) {
    NodeDir node;
    LayOut(node);
    StartOptions opts = Remote(node);
    opts.env["FOSSIL_COM1"] = ""; // unset
    Program door(opts);
    EXPECT_EQ(door.Wait(), 1);
    EXPECT_EQ(door.LocalBytes().substr(door.LocalBytes().size() - CarrierLostReport.size()),
              CarrierLostReport)
        << Visible(door.LocalBytes());
}

TEST(LineFdE2E, ADropFileNamingComThreeUsesTheThirdPort) {
    NodeDir node;
    LayOut(node, "COM3");
    StartOptions opts = Remote(node);
    opts.env["FOSSIL_COM1"] = "";
    opts.env["FOSSIL_COM3"] = "fd:3";
    Program door(opts);
    ASSERT_TRUE(door.AwaitLine(MenuOnLine("The Blue-Green Board"))) << Visible(door.LineBytes());
    door.HangUp();
    EXPECT_EQ(door.Wait(), 1);
}
