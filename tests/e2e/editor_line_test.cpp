// The editor played over the caller's line with ANSI graphics: the keys come
// from the line, the echo and the colour sequences go to it, and the local
// console carries the same bytes.
#include "tests/e2e/editor_door.h"

#include <gtest/gtest.h>

using harness::Visible;
using namespace editor_e2e;

namespace {

TEST(EditorOverTheLine, ColouredLineListedAndSaved) {
    EditorNode node(true);
    const std::string ctrlP = "\x10";
    Session s = node.Run("W"
                         "Hi " +
                         ctrlP +
                         "3there\r"
                         "/EX\r"
                         "ln"
                         "S"
                         "Q");
    EXPECT_EQ(s.exitCode, 0);

    const std::string stored = "Hi \x03\x03there" + Hard;
    ColourScreen screen(14);
    screen.Put(7, "Hi ").Put(11, "there").Raw("\r\n");
    screen.Put(7, "/EX").Raw("\r\n");
    screen.Raw("\r\n").Put(11, "S,L,A,C,R,I,D,U,Z,? : ").Put(14, "L\r\n");
    screen.Raw("\r\n").Put(15, "With line numbers? ").Put(14, "N\r\n").Raw("\r\n");
    screen.Put(7, " \r\n").Put(14, Rule + "\r\n");
    // The message display: the line's colour code turns the rest light cyan.
    screen.Put(7, ".").Raw(Rub).Put(7, "Hi ").Put(11, "there" + Hard).Raw(Rub);
    screen.Put(7, ".").Raw(Rub).Raw("\r\n");
    screen.Put(14, Rule + "\r\n").Put(15, "---===>").Put(14, " Total lines: ");
    screen.Put(11, "1\r\n").Raw("\r\n");
    screen.Raw("\r\n").Put(11, "S,L,A,C,R,I,D,U,Z,? : ").Put(14, "S\r\n");
    screen.Raw("\r\n").Put(15, "Saving your Auto-Message......" + Times(30, Rub) +
                                   "Your Auto-Message is now saved" + Times(30, Rub));
    EXPECT_EQ(Visible(TypedPart(s.shown)), Visible(screen.Bytes()));
    ExpectMessage(node.Gfile("auto.msg"), FileLines({stored}));
}

} // namespace
