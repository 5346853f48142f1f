// Line entry: the key table, erasing, colour codes, the limits and word wrap,
// driven by keys on standard input in local mode.
#include "door/auto_msg.h"
#include "door/editor_enter_line.h"
#include "doorkit/caller_info.h"
#include "doorkit/door_io.h"
#include "doorkit/door_output.h"
#include "host/codec/bounded_text.h"
#include "tests/door/editor_session.h"
#include "tests/harness/bytes_shown.h"
#include "tests/harness/editor_texts.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using editor_test::LocalSession;
using harness::Visible;
using namespace harness::editor;

namespace {

std::string Color(std::uint8_t fg, std::uint8_t bg = 0, std::uint8_t blink = 0) {
    return std::string(AnsiColorText(bg, fg, blink).view());
}

struct EntryCase {
    const char* name;
    std::string keys;
    std::string line;  // what EnterLine returns
    std::string shown; // the local copy
    std::string carry = {};
};

void PrintTo(const EntryCase& c, std::ostream* os) {
    *os << c.name;
}

class EnterLineKeys : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EnterLineKeys, WithoutGraphics) {
    const EntryCase& tc = GetParam();
    LocalSession s;
    s.Keys(tc.keys);
    Str255 line;
    std::string out = s.Run([&] { line = EnterLine(); });
    EXPECT_EQ(Visible(line.view()), Visible(tc.line));
    EXPECT_EQ(Visible(out), Visible(tc.shown));
    EXPECT_EQ(Visible(WrapCarry.view()), Visible(tc.carry));
    EXPECT_FALSE(s.KeysLeft());
}

const std::string Words15 = Times(15, "word "); // 75 bytes, blanks at 5, 10 ... 75
const std::string Aaa78 = std::string(78, 'a'); // no blank at all

INSTANTIATE_TEST_SUITE_P(
    Table, EnterLineKeys,
    ::testing::Values(
        EntryCase{"Typed", "Hello" + Enter, "Hello" + Hard, "Hello\r\n"},
        EntryCase{"EmptyLine", Enter, Hard, "\r\n"},
        EntryCase{"HighBytesAndDel", "\x7f\xff\xb0" + Enter, "\x7f\xff\xb0" + Hard,
                  "\x7f\xff\xb0\r\n"},
        EntryCase{"IgnoredControls", "a\x02\x03\x07\x0b\x0c\x0f\x11\x1b\x1f b" + Enter,
                  "a b" + Hard, "a b\r\n"},
        // A local cursor key arrives as its scan code: cursor up is H.
        EntryCase{"ExtendedKeyAsScanCode", std::string("a\0H", 3) + Enter, "aH" + Hard, "aH\r\n"},
        EntryCase{"Backspace", "ab" + Back + "c" + Enter, "ac" + Hard, "ab" + Rub + "c\r\n"},
        EntryCase{"BackspaceOnEmpty", Back + Back + "x" + Enter, "x" + Hard, "x\r\n"},
        EntryCase{"CtrlXErasesAll", "abc" + CtrlX + "d" + Enter, "d" + Hard,
                  "abc" + Times(3, Rub) + "d\r\n"},
        EntryCase{"CtrlWLastWord", "one two" + CtrlW + Enter, "one" + Hard,
                  "one two" + Times(4, Rub) + "\r\n"},
        EntryCase{"CtrlWAfterBlank", "one " + CtrlW + Enter, "one" + Hard, "one " + Rub + "\r\n"},
        EntryCase{"CtrlWOnlyWord", "word" + CtrlW + "x" + Enter, "x" + Hard,
                  "word" + Times(4, Rub) + "x\r\n"},
        EntryCase{"CtrlWOnEmpty", CtrlW + Enter, Hard, "\r\n"},
        EntryCase{"EmbeddedBackspace", "ab" + CtrlN + "c" + Enter, "ab\bc" + Hard, "ab\bc\r\n"},
        EntryCase{"EmbeddedBackspaceInFirstColumn", CtrlN + "a" + Enter, "a" + Hard, "a\r\n"},
        // Erasing an embedded backspace moves the cursor on again with a blank.
        EntryCase{"BackspaceOverEmbeddedBackspace", "ab" + CtrlN + Back + "c" + Enter, "abc" + Hard,
                  "ab\b c\r\n"},
        EntryCase{"LineFeed", "a" + CtrlJ + "b" + Enter, "a\nb" + Hard, "a\nb\r\n"},
        EntryCase{"BackspaceOverLineFeed", "a" + CtrlJ + Back + "b" + Enter, "ab" + Hard,
                  "a\nb\r\n"},
        // Without graphics Ctrl-P is ignored and the digit is an ordinary key.
        EntryCase{"CtrlPIgnored", CtrlP + "5a" + Enter, "5a" + Hard, "5a\r\n"},
        EntryCase{"TabAtStart", Tab + "x" + Enter, "    x" + Hard, "    x\r\n"},
        EntryCase{"TabToNextStop", "ab" + Tab + "x" + Enter, "ab  x" + Hard, "ab  x\r\n"},
        EntryCase{"TabOnStop", "abcd" + Tab + "x" + Enter, "abcd     x" + Hard, "abcd     x\r\n"},
        // 73 typed: p = 74, one blank to the stop at 75 still fits.
        EntryCase{"TabFitsBeforeColumnLimit", std::string(73, 'a') + Tab + Enter,
                  std::string(73, 'a') + " " + Hard, std::string(73, 'a') + " \r\n"},
        // 74 typed: five blanks would take the line to 79 columns.
        EntryCase{"TabAtColumnLimit", std::string(74, 'a') + Tab + Enter,
                  std::string(74, 'a') + Hard, std::string(74, 'a') + "\r\n"},
        // Line feeds take no column, so bytes run out first: 159 and no more.
        EntryCase{"ByteLimit", "a" + Times(160, CtrlJ) + "b" + CtrlN + Tab + Enter,
                  "a" + Times(158, CtrlJ) + Hard, "a" + Times(158, CtrlJ) + "\r\n"},
        EntryCase{"BackspaceAtByteLimit", "a" + Times(158, CtrlJ) + "b" + Back + "c" + Enter,
                  "a" + Times(157, CtrlJ) + "c" + Hard, "a" + Times(158, CtrlJ) + "c\r\n"},
        // The 79th column ends the line; the word being typed moves on.
        EntryCase{"WordWrap", Words15 + "word", Times(14, "word ") + "word",
                  Words15 + "word" + "\b\b\b\b    \r\n", "word"},
        EntryCase{"NoBlankAfterColumn40", std::string(30, 'a') + " " + std::string(48, 'b'),
                  std::string(30, 'a') + " " + std::string(48, 'b'),
                  std::string(30, 'a') + " " + std::string(48, 'b') + "\r\n"},
        EntryCase{"NoBlankAtAll", Aaa78 + "a", Aaa78 + "a", Aaa78 + "a\r\n"},
        EntryCase{"BlankAsColumn79", Aaa78 + " ", Aaa78 + " ", Aaa78 + " \r\n"},
        // An embedded backspace is a break as well.
        EntryCase{"EmbeddedBackspaceBreaks",
                  std::string(50, 'a') + CtrlN + "x" + std::string(29, 'y'), std::string(50, 'a'),
                  std::string(50, 'a') + "\b" + "x" + std::string(29, 'y') + std::string(30, '\b') +
                      std::string(30, ' ') + "\r\n",
                  "x" + std::string(29, 'y')}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

TEST(EnterLineWrap, CarriedWordStartsTheNextLine) {
    LocalSession s;
    s.Keys(Words15 + "word");
    s.Run([&] { EnterLine(); });
    s.Keys("ing" + Enter);
    Str255 next;
    std::string out = s.Run([&] { next = EnterLine(); });
    EXPECT_EQ(Visible(next.view()), Visible("wording" + Hard));
    EXPECT_EQ(Visible(out), Visible("wording\r\n"));
    EXPECT_TRUE(WrapCarry.empty());
}

TEST(EnterLineWrap, CarriedWordCountsItsBytesAsColumns) {
    // c starts at the carry's length + 1, so a carry of 4 leaves 75 columns.
    LocalSession s;
    WrapCarry = "word";
    s.Keys(std::string(75, 'x'));
    Str255 line;
    std::string out = s.Run([&] { line = EnterLine(); });
    EXPECT_EQ(Visible(line.view()), Visible("word" + std::string(75, 'x')));
}

TEST(EnterLineGraphics, ColourCodeStoredAndEchoTurnsYellow) {
    LocalSession s;
    CallerInfo.Graphics = true;
    s.Keys("a" + CtrlP + "5b" + Enter);
    Str255 line;
    std::string out = s.Run([&] { line = EnterLine(); });
    EXPECT_EQ(Visible(line.view()), Visible("a\x03\x05"
                                            "b" +
                                            Hard));
    EXPECT_EQ(Visible(out), Visible(Color(7) + "a" + Color(14) + "b\r\n"));
    EXPECT_EQ(MsgColor.Foreground, 14);
}

TEST(EnterLineGraphics, CtrlPWithoutDigitStoresNothing) {
    LocalSession s;
    CallerInfo.Graphics = true;
    s.Keys(CtrlP + "xa" + Enter);
    Str255 line;
    std::string out = s.Run([&] { line = EnterLine(); });
    EXPECT_EQ(Visible(line.view()), Visible("a" + Hard));
    EXPECT_EQ(Visible(out), Visible(Color(7) + "a\r\n"));
}

TEST(EnterLineGraphics, BackspaceRemovesColourCodeInOneStep) {
    LocalSession s;
    CallerInfo.Graphics = true;
    // The code goes without a cursor move; the colour is the removed code's.
    s.Keys("a" + CtrlP + "9" + Back + "b" + Back + Back + "c" + Enter);
    Str255 line;
    std::string out = s.Run([&] { line = EnterLine(); });
    EXPECT_EQ(Visible(line.view()), Visible("c" + Hard));
    EXPECT_EQ(Visible(out), Visible(Color(7) + "a" + Color(9) + "b" + Rub + Rub + "c\r\n"));
}

TEST(EnterLineGraphics, ColourCodesTakeBytesButNoColumns) {
    LocalSession s;
    CallerInfo.Graphics = true;
    // 79 codes fill 158 bytes; Ctrl-P needs two free bytes, so the next 5 is
    // a character, the 159th byte, and nothing more goes in.
    std::string codes = Times(79, CtrlP + "1");
    s.Keys(codes + CtrlP + "5x" + Tab + CtrlJ + Enter);
    Str255 line;
    std::string out = s.Run([&] { line = EnterLine(); });
    EXPECT_EQ(Visible(line.view()), Visible(Times(79, "\x03\x01") + "5" + Hard));
    EXPECT_EQ(Visible(out), Visible(Color(7) + "5\r\n"));
}

TEST(EnterLineGraphics, TabStopsFallOnBytePositions) {
    LocalSession s;
    CallerInfo.Graphics = true;
    // After "a" and a code p is 4: one blank brings it to the stop at 5.
    s.Keys("a" + CtrlP + "2" + Tab + "b" + Enter);
    Str255 line;
    std::string out = s.Run([&] { line = EnterLine(); });
    EXPECT_EQ(Visible(line.view()), Visible("a\x03\x02 b" + Hard));
}

TEST(EnterLineGraphics, TabNearTheByteLimit) {
    LocalSession s;
    CallerInfo.Graphics = true;
    // 76 codes and a letter: p is 154. One blank reaches the stop at 155;
    // the next Tab would fill the line to 159 bytes and does nothing.
    s.Keys(Times(76, CtrlP + "2") + "a" + Tab + Tab + Enter);
    Str255 line;
    s.Run([&] { line = EnterLine(); });
    EXPECT_EQ(Visible(line.view()), Visible(Times(76, "\x03\x02") + "a " + Hard));
}

TEST(EnterLineGraphics, CarriedWordWithColourCodeEchoedRaw) {
    LocalSession s;
    CallerInfo.Graphics = true;
    std::string head = std::string(50, 'a') + " ";
    s.Keys(head + "b" + CtrlP + "5" + std::string(27, 'c'));
    Str255 line;
    std::string out = s.Run([&] { line = EnterLine(); });
    std::string carry = "b\x03\x05" + std::string(27, 'c');
    EXPECT_EQ(Visible(line.view()), Visible(std::string(50, 'a')));
    EXPECT_EQ(Visible(WrapCarry.view()), Visible(carry));
    EXPECT_EQ(Visible(out), Visible(Color(7) + head + "b" + Color(14) + std::string(27, 'c') +
                                    std::string(30, '\b') + std::string(30, ' ') + "\r\n"));
    s.Keys(Enter);
    Str255 next;
    out = s.Run([&] { next = EnterLine(); });
    EXPECT_EQ(Visible(next.view()), Visible(carry + Hard));
    EXPECT_EQ(Visible(out), Visible(Color(7) + carry + "\r\n"));
}

TEST(EnterLineGraphics, ColourCodeEightIsTakenAsABreak) {
    LocalSession s;
    CallerInfo.Graphics = true;
    s.Keys(std::string(45, 'a') + CtrlP + "8" + std::string(34, 'b'));
    Str255 line;
    std::string out = s.Run([&] { line = EnterLine(); });
    // The line ends in a lone ColorMark and the code's colour is lost.
    EXPECT_EQ(Visible(line.view()), Visible(std::string(45, 'a') + "\x03"));
    EXPECT_EQ(Visible(WrapCarry.view()), Visible(std::string(34, 'b')));
}

TEST(EraseCharSteps, PositionsAfterEachKind) {
    LocalSession s;
    struct Step {
        std::string bytes;
        int c;
        int p;     // after
        int cNext; // after
        std::string shown;
    } steps[] = {
        {"ab", 3, 2, 2, Rub},        {"ab\x08", 2, 3, 3, " "}, {"ab\x0a", 3, 3, 3, ""},
        {"ab\x03\x07", 3, 3, 3, ""}, {"", 1, 1, 1, ""},
    };
    for (const Step& st : steps) {
        TypedLine line;
        for (char b : st.bytes) {
            line.Bytes[static_cast<std::size_t>(line.P++)] = b;
        }
        line.C = st.c;
        std::string out = s.Run([&] { EraseChar(line); });
        EXPECT_EQ(line.P, st.p) << Visible(st.bytes);
        EXPECT_EQ(line.C, st.cNext) << Visible(st.bytes);
        EXPECT_EQ(Visible(out), Visible(st.shown)) << Visible(st.bytes);
    }
}

} // namespace
