// The door with its caller on COM1 bound to one end of a socketpair
// (FOSSIL_COM1=fd:3): the bytes on the line, the local copy, the keys from
// both sides and the hang-up.
#include "tests/e2e/line_menu.h"
#include "tests/harness/caller_harness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>

using harness::Program;
using harness::StartOptions;
using harness::Visible;

using namespace linee2e;

TEST(LineFdE2E, MenuArrivesExactlyAndTheLocalCopyMatches) {
    harness::Node node = LineNode();
    Program door(node.Options(harness::LineKind::Fd));
    const std::string menu = MenuOnLine();
    ASSERT_TRUE(door.AwaitLine(menu)) << Visible(door.LineBytes());
    EXPECT_EQ(door.LineBytes(), menu) << Visible(door.LineBytes());
    ASSERT_TRUE(door.AwaitLocal(menu)) << Visible(door.LocalBytes());
    EXPECT_EQ(door.LocalBytes(), menu) << Visible(door.LocalBytes());

    // A key the menu does not take is not echoed; one it takes is.
    door.SendLine("xr");
    ASSERT_TRUE(door.AwaitLine(menu + Fg(14) + "R\r\n")) << Visible(door.LineBytes());

    door.HangUp();
    EXPECT_EQ(door.Wait(), 1);
    EXPECT_TRUE(EndsWithCarrierLost(door.LocalBytes())) << Visible(door.LocalBytes());
}

TEST(LineFdE2E, TheSysopsKeyWinsOverAWaitingLineByte) {
    harness::Node node = LineNode();
    StartOptions opts = node.Options(harness::LineKind::Fd);
    opts.lineBytes = "q"; // waiting on the line
    opts.stdinBytes = "r";
    Program door(opts);
    const std::string menu = MenuOnLine();
    ASSERT_TRUE(door.AwaitLine(menu + Fg(14) + "R\r\n")) << Visible(door.LineBytes());
    // Then the caller's Q ends the door normally.
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_NE(door.LineBytes().find(Fg(14) + "Q\r\n"), std::string::npos)
        << Visible(door.LineBytes());
}

TEST(LineFdE2E, ALineByteZeroStartsAnExtendedPair) {
    harness::Node node = LineNode();
    StartOptions opts = node.Options(harness::LineKind::Fd);
    // 0 then 'q' is an extended key whose second code the menu takes as Q.
    opts.lineBytes = std::string("\0q", 2);
    Program door(opts);
    EXPECT_EQ(door.Wait(), 0);
    const std::string menu = MenuOnLine();
    const std::string expected = menu + Fg(14) + "Q\r\n";
    EXPECT_EQ(door.LineBytes().substr(0, expected.size()), expected) << Visible(door.LineBytes());
}

TEST(LineFdE2E, OffOnTheCallersPortEndsAtOnceThroughTheNormalEnd) {
    harness::Node node = LineNode();
    StartOptions opts = node.Options(harness::LineKind::Fd);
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
    harness::Node node = LineNode();
    StartOptions opts = node.Options(harness::LineKind::Fd);
    opts.env["FOSSIL_COM1"] = ""; // unset
    Program door(opts);
    EXPECT_EQ(door.Wait(), 1);
    EXPECT_TRUE(EndsWithCarrierLost(door.LocalBytes())) << Visible(door.LocalBytes());
}

TEST(LineFdE2E, ADropFileNamingComThreeUsesTheThirdPort) {
    harness::Node node = LineNode("COM3");
    StartOptions opts = node.Options(harness::LineKind::Fd);
    opts.env["FOSSIL_COM1"] = "";
    opts.env["FOSSIL_COM3"] = "fd:3";
    Program door(opts);
    ASSERT_TRUE(door.AwaitLine(MenuOnLine())) << Visible(door.LineBytes());
    door.HangUp();
    EXPECT_EQ(door.Wait(), 1);
}

namespace {

class LineClosedDescriptorE2E : public ::testing::TestWithParam<const char*> {};

} // namespace

// FOSSIL_COM1=fd:3 (or telnet:3) with descriptor 3 closed when the door
// starts: the door's own descriptors (its signal pipe first) must not take
// the number and become the caller's line; the port has no carrier.
TEST_P(LineClosedDescriptorE2E, IsAPortWithoutCarrier) {
    // Nothing of this test goes to the door as its descriptor 3.
    if (fcntl(3, F_GETFD) >= 0) {
        ASSERT_EQ(fcntl(3, F_SETFD, FD_CLOEXEC), 0);
    }
    harness::Node node = LineNode();
    StartOptions opts = node.Options(harness::LineKind::None);
    const std::string binding = std::string(GetParam()) + ":3";
    opts.env["FOSSIL_COM1"] = binding;
    Program door(opts);
    EXPECT_EQ(door.Wait(), 1);
    EXPECT_TRUE(EndsWithCarrierLost(door.LocalBytes())) << Visible(door.LocalBytes());
    EXPECT_EQ(door.ErrorBytes(), "tovri4: FOSSIL_COM1=" + binding + ": not an open descriptor\n");
}

INSTANTIATE_TEST_SUITE_P(Bindings, LineClosedDescriptorE2E, ::testing::Values("fd", "telnet"),
                         [](const auto& info) { return std::string(info.param); });
