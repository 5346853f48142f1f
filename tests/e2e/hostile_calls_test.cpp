// Callers and hosts that make the line hard: a telnet caller in UTF-8 who
// floods the door with bytes that make no character and splits characters
// with telnet commands, a caller who reads slowly, and a far end that
// never closes the line once the door has said goodbye.
#include "tests/e2e/line_menu.h"
#include "tests/harness/caller_harness.h"
#include "tests/harness/node.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

using harness::LineKind;
using harness::Program;
using harness::StartOptions;
using harness::Visible;
using namespace linee2e;
using namespace std::chrono_literals;
namespace telnet = harness::telnet;

namespace {

const std::string Rule(79, '\xC4');
const std::string Farewell = "And now back to The Blue-Green Board\r\n\r\n";

// A megabyte of what a UTF-8 decoder must drop, with telnet in between:
// stray continuation bytes, lead bytes that no character may start with,
// a data byte 255, characters code page 437 lacks (the euro and an emoji)
// split by commands, and a lead byte whose character a subnegotiation and
// a byte that cannot continue it break off.
std::string Flood() {
    const std::string nop = std::string{telnet::Iac, '\xF1'};
    const std::string sub = std::string{telnet::Iac, telnet::Sb, '\x18'} + std::string(300, 'x') +
                            std::string{telnet::Iac, telnet::Se};
    const std::string piece = "\x80\xBF\xC0\xC1\xF5\xFE\xFF\xFF"
                              "\xE2" +
                              nop + "\x82" + nop + "\xAC\xF0\x9F\x98\x80\xC3" + sub + "\xC0";
    std::string flood;
    while (flood.size() < (1u << 20)) {
        flood += piece;
    }
    return flood;
}

// In the editor, the flood, then a line whose é comes in two pieces with a
// command between them: nothing of the flood is echoed or stored, the line
// is, the door stays with the caller and ends as usual.
TEST(HostileCalls, AUtf8TelnetFloodLeavesNothingButTheTypedLine) {
    harness::Node node = LineNode();
    node.UserNumber("7");
    StartOptions opts = node.Options(LineKind::Telnet);
    opts.env["FOSSIL_CHARSET"] = "UTF-8";
    Program door(opts);
    ASSERT_TRUE(door.AwaitLine(" ? ")) << Visible(door.LineBytes());
    door.SendLine(telnet::ClientAgrees() + "W");
    const std::string rule = "\u2500\u2500\u2500";
    ASSERT_TRUE(door.AwaitLine(rule + "\r\n", 20s)) << Visible(door.LineBytes());
    const std::size_t from = door.LineBytes().size();
    door.SendLine(Flood());
    door.SendLine("Caf\xC3" + std::string{telnet::Iac, '\xF1'} + "\xA9!\r");
    ASSERT_TRUE(door.AwaitLine("Caf\xC3\xA9!\r\n", 60s, from)) << Visible(door.LineBytes());
    EXPECT_EQ(Visible(telnet::Data(door.LineBytes().substr(from))),
              Visible("\x1b[0;0;37;40mCaf\xC3\xA9!\r\n"));
    door.SendLine("/ES\r");
    ASSERT_TRUE(door.AwaitLine("Your Auto-Message is now saved", 20s)) << Visible(door.LineBytes());
    door.SendLine("Q");
    EXPECT_EQ(door.Wait(), 0) << Visible(door.LocalBytes());
    const std::string msg = node.Gfile("auto.msg");
    const std::string tail = "\r\n \r\nCaf\x82!\x01\r\n";
    ASSERT_GE(msg.size(), tail.size()) << Visible(msg);
    EXPECT_EQ(Visible(msg.substr(msg.size() - tail.size())), Visible(tail));
}

// The binding, OUTBUFF and the caller's character set.
struct Reader {
    const char* name;
    LineKind line;
    bool outBuffered;
    bool utf8;
};

void PrintTo(const Reader& r, std::ostream* os) {
    *os << r.name;
}

class SlowReader : public testing::TestWithParam<Reader> {};

// The coloured message three times, then the farewell, for a caller who
// takes the line as it comes and for one who takes 16 bytes a millisecond
// (the door waits for room again and again): the line and the local copy
// are the same bytes, in the same order.
TEST_P(SlowReader, GetsTheSameBytesAsAFastOne) {
    const Reader& r = GetParam();
    std::string line[2], local[2];
    for (int slow = 0; slow < 2; ++slow) {
        SCOPED_TRACE(slow ? "slow" : "fast");
        harness::Node node = LineNode();
        node.WriteGfile("auto.msg", harness::Fixture("automsg/full.msg"));
        StartOptions opts = node.Options(r.line);
        if (r.outBuffered) {
            opts.env["OUTBUFF"] = "ON";
        }
        if (r.utf8) {
            opts.env["FOSSIL_CHARSET"] = "UTF-8";
        }
        opts.lineSlowRead = slow ? 16 : 0;
        opts.lineBytes = "R R R Q";
        Program door(opts);
        ASSERT_TRUE(door.AwaitLine(Farewell, 60s)) << Visible(door.LineBytes());
        EXPECT_EQ(door.Wait(), 0) << Visible(door.LocalBytes());
        line[slow] = door.LineBytes();
        local[slow] = door.LocalBytes();
    }
    EXPECT_GT(line[0].size(), 3u * 2000u);
    EXPECT_EQ(Visible(line[1]), Visible(line[0]));
    EXPECT_EQ(Visible(local[1]), Visible(local[0]));
}

INSTANTIATE_TEST_SUITE_P(Lines, SlowReader,
                         testing::Values(Reader{"Fd", LineKind::Fd, false, false},
                                         Reader{"FdBuffered", LineKind::Fd, true, false},
                                         Reader{"FdUtf8", LineKind::Fd, false, true},
                                         Reader{"FdBufferedUtf8", LineKind::Fd, true, true},
                                         Reader{"Telnet", LineKind::Telnet, false, false},
                                         Reader{"TelnetBuffered", LineKind::Telnet, true, false},
                                         Reader{"TelnetUtf8", LineKind::Telnet, false, true},
                                         Reader{"TelnetBufferedUtf8", LineKind::Telnet, true, true},
                                         Reader{"PtyBufferedUtf8", LineKind::Pty, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A far end that never closes the line after the farewell and keeps
// typing, or never reads it again: the door ends by itself, with 0, within
// the bounds of its end (5 seconds for a connection of its own, half a
// second after its last byte on a pseudo-terminal).
TEST(HostileCalls, AFarEndThatNeverClosesDoesNotHoldTheEnd) {
    struct Case {
        const char* name;
        LineKind line;
        bool reads;
    } cases[] = {
        {"TcpTyping", LineKind::Tcp, true},       {"TcpUnread", LineKind::Tcp, false},
        {"PtyTyping", LineKind::Pty, true},       {"StdioPtyUnread", LineKind::StdioPty, false},
        {"TelnetTyping", LineKind::Telnet, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness::Node node = LineNode();
        StartOptions opts = node.Options(c.line);
        opts.lineUnread = !c.reads;
        Program door(opts);
        if (c.reads) {
            ASSERT_TRUE(door.AwaitLine(MenuPrompt)) << Visible(door.LineBytes());
        }
        door.SendLine("Q");
        if (c.reads) {
            ASSERT_TRUE(door.AwaitLine(Farewell)) << Visible(door.LineBytes());
        }
        // Keys after the farewell, a few every 10 ms, until the door is gone.
        auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!door.Ended() && std::chrono::steady_clock::now() < deadline) {
            if (c.reads) {
                door.SendLine("any key ");
                door.AwaitLine("nothing more comes", 10ms);
            } else {
                std::this_thread::sleep_for(10ms);
            }
        }
        EXPECT_TRUE(door.Ended()) << "still running 30 s after the farewell";
        EXPECT_EQ(door.Wait(), 0) << Visible(door.LocalBytes());
    }
}

} // namespace
