// The farewell reaches a host that stops copying the line the instant the
// door's process has exited, as WWIV does with the pty of a stdio door: a
// pseudo-terminal is held a moment after the door's last byte, and a
// connection the door opened itself is shut down for writing and read to
// its end, so that no reset cuts it short.
#include "tests/e2e/line_menu.h"
#include "tests/harness/caller_harness.h"

#include <gtest/gtest.h>

#include <string>

using harness::LineKind;
using harness::Program;
using harness::Visible;
using namespace linee2e;

namespace {

const std::string Farewell = "Thanks for using this Vantor utility by Kaldoren \r\n"
                             "\r\n"
                             "And now back to The Blue-Green Board\r\n"
                             "\r\n";

struct Binding {
    const char* name;
    LineKind line;
    std::string after; // what the caller sends after Q, unread by the door
};

void PrintTo(const Binding& b, std::ostream* os) {
    *os << b.name;
}

class Farewells : public testing::TestWithParam<Binding> {};

} // namespace

TEST_P(Farewells, AHostThatStopsReadingAtTheExitGetsItWhole) {
    const Binding& b = GetParam();
    harness::Node node = LineNode();
    Program door(node.Options(b.line));
    ASSERT_TRUE(door.AwaitLine(MenuPrompt)) << Visible(door.LineBytes());
    door.SendLine("Q" + b.after);
    EXPECT_EQ(door.WaitAsHostThatStopsAtTheEnd(), 0) << Visible(door.LocalBytes());
    const std::string& line = door.LineBytes();
    ASSERT_GE(line.size(), Farewell.size()) << Visible(line);
    EXPECT_EQ(Visible(line.substr(line.size() - Farewell.size())), Visible(Farewell));
}

INSTANTIATE_TEST_SUITE_P(Bindings, Farewells,
                         testing::Values(Binding{"StdioPty", LineKind::StdioPty, ""},
                                         Binding{"PtyPath", LineKind::Pty, ""},
                                         // Keys after the Q that the door never reads: closed
                                         // with them unread, the connection would be reset.
                                         Binding{"Tcp", LineKind::Tcp, std::string(16384, 'x')}),
                         [](const testing::TestParamInfo<Binding>& info) {
                             return std::string(info.param.name);
                         });
