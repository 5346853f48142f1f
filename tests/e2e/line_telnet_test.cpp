// The door with FOSSIL_COM1=telnet:3: the harness plays a telnet client.
#include "tests/e2e/line_menu.h"
#include "tests/harness/caller_harness.h"

#include <gtest/gtest.h>

#include <string>

using harness::Program;
using harness::StartOptions;
using harness::Visible;
using namespace linee2e;
namespace telnet = harness::telnet;

TEST(LineTelnetE2E, OffersThenTheMenuWithA255Doubled) {
    harness::Node node = LineNode("COM1", "60", "THE \xff\x80\xe9 BOARD");
    Program door(node.Options(harness::LineKind::Telnet));
    const std::string menu = MenuOnLine("The \xff\x80\xe9 Board");
    ASSERT_TRUE(door.AwaitLine(telnet::Escape(menu))) << Visible(door.LineBytes());
    EXPECT_EQ(door.LineBytes(), telnet::DoorOffers() + telnet::Escape(menu))
        << Visible(door.LineBytes());
    ASSERT_TRUE(door.AwaitLocal(menu));
    EXPECT_EQ(door.LocalBytes(), menu) << Visible(door.LocalBytes()); // a single 255 locally
    door.HangUp();
    EXPECT_EQ(door.Wait(), 1);
    EXPECT_TRUE(EndsWithCarrierLost(door.LocalBytes())) << Visible(door.LocalBytes());
}

TEST(LineTelnetE2E, NegotiationNeverReachesTheInput) {
    harness::Node node = LineNode();
    Program door(node.Options(harness::LineKind::Telnet));
    ASSERT_TRUE(door.AwaitLine(MenuPrompt));
    // Option codes and subnegotiation bytes that would be menu keys if they
    // leaked through: 'R' (82) and 'W' (87) as options, "QRW" in a
    // subnegotiation, then are-you-there, a no-op and an escaped 255.
    door.SendLine(
        telnet::ClientAgrees() + telnet::Command(telnet::Will, 'R') +
        telnet::Command(telnet::Do, 'W') +
        std::string{telnet::Iac, telnet::Sb, 24, 0, 'Q', 'R', 'W', telnet::Iac, telnet::Se} +
        "\xff\xf6\xff\xf1\xff\xff");
    // The refusals come back; the agreeing answers need none.
    const std::string refusals =
        telnet::Command(telnet::Dont, 'R') + telnet::Command(telnet::Wont, 'W');
    ASSERT_TRUE(door.AwaitLine(refusals)) << Visible(door.LineBytes());
    door.SendLine("q");
    EXPECT_EQ(door.Wait(), 0);
    const std::string data = telnet::Data(door.LineBytes());
    const std::string menu = MenuOnLine();
    ASSERT_EQ(data.substr(0, menu.size()), menu) << Visible(data);
    // The first key the menu took was the caller's q.
    EXPECT_EQ(data.substr(menu.size(), 15), Fg(14) + "Q\r\n") << Visible(data);
    EXPECT_EQ(telnet::Commands(door.LineBytes()), telnet::DoorOffers() + refusals)
        << Visible(door.LineBytes());
}

TEST(LineTelnetE2E, AKeyIsEchoedAndCrNulIsOneKey) {
    harness::Node node = LineNode();
    Program door(node.Options(harness::LineKind::Telnet));
    ASSERT_TRUE(door.AwaitLine(MenuPrompt));
    door.SendLine(telnet::ClientAgrees() + std::string("\r\0r", 3));
    ASSERT_TRUE(door.AwaitLine(telnet::Escape(MenuOnLine() + Fg(14) + "R\r\n")))
        << Visible(door.LineBytes());
    door.HangUp();
    EXPECT_EQ(door.Wait(), 1);
}
