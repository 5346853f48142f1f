// The door with FOSSIL_COM1=telnet:3: the harness plays a telnet client.
#include "tests/e2e/line_menu.h"
#include "tests/harness/caller_harness.h"

#include <gtest/gtest.h>

#include <ostream>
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

namespace {

// A subnegotiation of `size` bytes after its option; `ended` sends its
// IAC SE with it, otherwise it is still open when a menu key follows.
struct LongSubnegotiation {
    const char* name;
    std::size_t size;
    bool ended;
};

void PrintTo(const LongSubnegotiation& s, std::ostream* os) {
    *os << s.name;
}

class LineTelnetSubnegotiation : public ::testing::TestWithParam<LongSubnegotiation> {};

} // namespace

// However long a subnegotiation is, none of it reaches the menu: neither
// its own bytes (all R, which would show the message) nor a key typed
// while it is still open. The first key the menu takes is the Q after it.
TEST_P(LineTelnetSubnegotiation, NeverReachesTheMenu) {
    const LongSubnegotiation& sub = GetParam();
    harness::Node node = LineNode();
    Program door(node.Options(harness::LineKind::Telnet));
    ASSERT_TRUE(door.AwaitLine(MenuPrompt));
    const std::string end{telnet::Iac, telnet::Se};
    door.SendLine(telnet::ClientAgrees() + std::string{telnet::Iac, telnet::Sb, 24} +
                  std::string(sub.size, 'R') + (sub.ended ? end : "R"));
    if (!sub.ended) {
        // Read apart from what came before, and then the end of it.
        door.SendLine("R");
        door.SendLine(end);
    }
    door.SendLine("Q");
    EXPECT_EQ(door.Wait(), 0);
    const std::string data = telnet::Data(door.LineBytes());
    const std::string menu = MenuOnLine();
    ASSERT_EQ(data.substr(0, menu.size()), menu) << Visible(data);
    EXPECT_EQ(data.substr(menu.size(), 15), Fg(14) + "Q\r\n") << Visible(data.substr(menu.size()));
    EXPECT_EQ(telnet::Commands(door.LineBytes()), telnet::DoorOffers())
        << Visible(door.LineBytes());
}

INSTANTIATE_TEST_SUITE_P(Lengths, LineTelnetSubnegotiation,
                         ::testing::Values(LongSubnegotiation{"Open16385", 16385, false},
                                           LongSubnegotiation{"Ended20000", 20000, true},
                                           LongSubnegotiation{"Open20000", 20000, false},
                                           LongSubnegotiation{"Open100000", 100000, false}),
                         [](const auto& info) { return std::string(info.param.name); });
