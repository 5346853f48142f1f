// Enter as telnet clients and hosts that pass their bytes through send it:
// CR NUL or CR LF. On every binding the second byte goes with the CR, so
// the editor's answers after each Enter are all there and no stored line
// starts with a LF; a NUL or LF typed on its own keeps its meaning.
#include "tests/e2e/editor_door.h"
#include "tests/e2e/line_menu.h"

#include <gtest/gtest.h>

#include <string>

using harness::LineKind;
using harness::Program;
using harness::Visible;
using namespace editor_e2e;

namespace {

struct EnterCase {
    const char* name;
    LineKind line;
    std::string enter; // what the caller's Enter sends
};

void PrintTo(const EnterCase& c, std::ostream* os) {
    *os << c.name;
}

class LineEnds : public testing::TestWithParam<EnterCase> {};

// Types `keys`, then Enter as one send of its own, and waits for `echo`.
bool Answer(Program& door, const std::string& keys, const std::string& enter,
            const std::string& echo) {
    std::size_t from = door.LineBytes().size();
    door.SendLine(keys);
    door.SendLine(enter);
    return door.AwaitLine(echo, 20s, from);
}

} // namespace

TEST_P(LineEnds, TheReplaceLastLineSessionGetsEveryAnswer) {
    const EnterCase& c = GetParam();
    harness::Node node = EditorNode();
    Program door(node.Options(c.line));
    ASSERT_TRUE(door.AwaitLine(" ? ")) << Visible(door.LineBytes());
    door.SendLine("W");
    ASSERT_TRUE(door.AwaitLine(Rule + "\r\n")) << Visible(door.LineBytes());
    ASSERT_TRUE(Answer(door, "first line", c.enter, "first line\r\n")) << Visible(door.LineBytes());
    ASSERT_TRUE(Answer(door, "second line", c.enter, "second line\r\n"))
        << Visible(door.LineBytes());
    ASSERT_TRUE(Answer(door, "/RL", c.enter, "Line number to replace (1-2)? "))
        << Visible(door.LineBytes());
    ASSERT_TRUE(Answer(door, "1", c.enter, "Enter new line: \r\n")) << Visible(door.LineBytes());
    ASSERT_TRUE(Answer(door, "replaced", c.enter, "replaced\r\n")) << Visible(door.LineBytes());
    ASSERT_TRUE(Answer(door, "/ES", c.enter, "Your Auto-Message is now saved"))
        << Visible(door.LineBytes());
    ASSERT_TRUE(door.AwaitLine(" ? ", 20s, door.LineBytes().find("now saved")));
    door.SendLine("Q");
    EXPECT_EQ(door.Wait(), 0) << Visible(door.LineBytes());
    ExpectMessage(node.Gfile("auto.msg"), FileLines({"replaced" + Hard, "second line" + Hard}));
    EXPECT_EQ(node.Gfile("auto.msg").find("\n\n"), std::string::npos)
        << "no saved line starts with a LF";
}

INSTANTIATE_TEST_SUITE_P(
    Bindings, LineEnds,
    testing::Values(EnterCase{"FdCrNul", LineKind::Fd, std::string("\r\0", 2)},
                    EnterCase{"FdCrLf", LineKind::Fd, "\r\n"},
                    EnterCase{"StdioPtyCrNul", LineKind::StdioPty, std::string("\r\0", 2)},
                    EnterCase{"StdioPtyCrLf", LineKind::StdioPty, "\r\n"}),
    [](const testing::TestParamInfo<EnterCase>& info) { return std::string(info.param.name); });

// A line feed typed on its own (Ctrl-J) is still the editor's line feed,
// and a NUL typed on its own still starts an extended key, which the
// line-number prompt passes over: the CR before each has been taken.
TEST(LineEnds, ALineFeedOrNulTypedOnItsOwnKeepsItsMeaning) {
    harness::Node node = EditorNode();
    Program door(node.Options(LineKind::Fd));
    ASSERT_TRUE(door.AwaitLine(" ? ")) << Visible(door.LineBytes());
    door.SendLine("W");
    ASSERT_TRUE(door.AwaitLine(Rule + "\r\n")) << Visible(door.LineBytes());
    ASSERT_TRUE(Answer(door, "one", "\r", "one\r\n")) << Visible(door.LineBytes());
    ASSERT_TRUE(Answer(door, CtrlJ + "two", "\r", "two\r\n")) << Visible(door.LineBytes());
    ASSERT_TRUE(Answer(door, "/RL", "\r", "Line number to replace (1-2)? "))
        << Visible(door.LineBytes());
    // NUL and 2 are one extended key; the 1 after them is the answer.
    ASSERT_TRUE(Answer(door,
                       std::string("\0"
                                   "21",
                                   3),
                       "\r", "Enter new line: \r\n"))
        << Visible(door.LineBytes());
    ASSERT_TRUE(Answer(door, "ONE", "\r", "ONE\r\n")) << Visible(door.LineBytes());
    ASSERT_TRUE(Answer(door, "/ES", "\r", "Your Auto-Message is now saved"))
        << Visible(door.LineBytes());
    door.SendLine("Q");
    EXPECT_EQ(door.Wait(), 0) << Visible(door.LineBytes());
    ExpectMessage(node.Gfile("auto.msg"), FileLines({"ONE" + Hard, "\ntwo" + Hard}));
}
