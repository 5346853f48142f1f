// The editor end to end: typing lines with every key of the line entry,
// word wrap, colour codes over the line with ANSI graphics, the warning
// after line 20 and the full message, checked on the caller's screen (the
// local console carrying the same bytes) and in the saved auto.msg.
#include "tests/e2e/editor_door.h"

#include <gtest/gtest.h>

#include <vector>

using harness::Visible;
using namespace editor_e2e;

namespace {

TEST(EditorTyping, LinesThenSave) {
    for (Side side : {Side::Line, Side::Local}) {
        SCOPED_TRACE(side == Side::Line ? "on the line" : "at the local keyboard");
        harness::Node node = EditorNode(false, side);
        Session s = RunEditor(node,
                              "W"
                              "Hello\r"
                              "\r"
                              "World\r"
                              "/ES\r"
                              "Q",
                              side);
        EXPECT_EQ(s.exitCode, 0);
        EXPECT_EQ(Visible(EditorPart(s.shown)),
                  Visible(Opening() + "Hello\r\n\r\nWorld\r\n/ES\r\n" + Saved()));
        ExpectMessage(node.Gfile("auto.msg"), FileLines({"Hello" + Hard, Hard, "World" + Hard}));
        // The main menu comes back, and Q ends the door normally.
        EXPECT_NE(s.shown.find(Saved() + MainMenuStart), std::string::npos) << Visible(s.shown);
        EXPECT_NE(s.shown.find("Thanks for using this Vantor utility"), std::string::npos);
    }
}

TEST(EditorTyping, WarningAfterLine20AndMenuAfterLine25) {
    harness::Node node = EditorNode();
    harness::Program door(node.Options(harness::LineKind::Fd));
    std::string keys = "W", echo;
    for (int i = 1; i <= 25; ++i) {
        keys += "L" + std::to_string(i) + "\r";
        echo += "L" + std::to_string(i) + "\r\n";
        if (i == 20) {
            echo += "=5 lines left =\r\n";
        }
    }
    door.SendLine(keys);
    // The menu opens with no further key.
    ASSERT_TRUE(door.AwaitLine("L25\r\n" + MenuPrompt, 30s)) << Visible(door.LineBytes());
    door.SendLine("SQ");
    EXPECT_EQ(door.Wait(60s), 0);
    EXPECT_EQ(Visible(TypedPart(door.LineBytes())), Visible(echo + MenuPrompt + "S\r\n" + Saved()));
    std::string stored;
    for (int i = 1; i <= 25; ++i) {
        stored += "L" + std::to_string(i) + Hard + "\r\n";
    }
    ExpectMessage(node.Gfile("auto.msg"), stored);
}

// Lines typed one after the other: the keys, their echo up to and with the
// line end, and the line in auto.msg without CR LF.
struct TypedLine {
    std::string keys;
    std::string echo;
    std::string stored;
};

EditorCase EditingKeys() {
    const std::vector<TypedLine> lines = {
        {"ab" + CtrlN + "c\r", "ab\bc\r\n", "ab\bc" + Hard},
        {"ab" + CtrlN + Back + "c\r", "ab\b c\r\n", "abc" + Hard},
        {"a" + CtrlJ + "b\r", "a\nb\r\n", "a\nb" + Hard},
        {"a" + CtrlJ + Back + "b\r", "a\nb\r\n", "ab" + Hard},
        {"ab" + Back + "c\r", "ab" + Rub + "c\r\n", "ac" + Hard},
        {"one two" + CtrlW + "\r", "one two" + Times(4, Rub) + "\r\n", "one" + Hard},
        {"one " + CtrlW + "x\r", "one " + Rub + "x\r\n", "onex" + Hard},
        {"abc" + CtrlX + "d\r", "abc" + Times(3, Rub) + "d\r\n", "d" + Hard},
        {Tab + "x\r", "    x\r\n", "    x" + Hard},
        {"ab" + Tab + "x\r", "ab  x\r\n", "ab  x" + Hard},
        {std::string(73, 't') + Tab + "\r", std::string(73, 't') + " \r\n",
         std::string(73, 't') + " " + Hard},
        {std::string(74, 't') + Tab + "\r", std::string(74, 't') + "\r\n",
         std::string(74, 't') + Hard},
        // Without graphics Ctrl-P does nothing and the 5 is typed.
        {CtrlP + "5a\r", "5a\r\n", "5a" + Hard},
        // 159 bytes and no more: line feeds take no column.
        {"a" + Times(160, CtrlJ) + "b" + Tab + CtrlN + "\r", "a" + Times(158, CtrlJ) + "\r\n",
         "a" + Times(158, CtrlJ) + Hard},
    };
    std::string keys = "W", echo, stored;
    for (const TypedLine& l : lines) {
        keys += l.keys;
        echo += l.echo;
        stored += l.stored + "\r\n";
    }
    // A line feed in front of a slash is dropped, so this is the save command.
    // (Ctrl-A, which the line entry passes over, comes between it and the CR
    // before it: typed together with that CR it would be the second half of
    // the Enter.)
    keys += "\x01" + CtrlJ + "/es\rQ";
    echo += "\n/es\r\n";
    return {"EditingKeysWithoutGraphics", keys, echo + Saved(), stored};
}

EditorCase WordWrap() {
    const std::string words15 = Times(15, "word "); // 75 bytes
    const std::string longLine = std::string(30, 'a') + " " + std::string(48, 'b');
    return {"WordWrapCarriesTheWordBeingTyped",
            "W" + words15 + "word" + "ing\r" + longLine + "next\r" + std::string(78, 'c') + " " +
                "d\r" + "/ES\rQ",
            words15 + "word" + "\b\b\b\b    \r\n" + "wording\r\n" +
                // no blank after column 40: kept as typed, nothing carried
                longLine + "\r\n" + "next\r\n" +
                // a blank as the 79th character stays on the line
                std::string(78, 'c') + " \r\n" + "d\r\n" + "/ES\r\n" + Saved(),
            FileLines({Times(14, "word ") + "word", "wording" + Hard, longLine, "next" + Hard,
                       std::string(78, 'c') + " ", "d" + Hard})};
}

EditorCase ColourCodes() {
    std::string head = std::string(50, 'a') + " b";
    std::string keys = "W"
                       "a" +
                       CtrlP + "5b\r" +                          // yellow b
                       CtrlP + "xa\r" +                          // Ctrl-P x: nothing
                       "a" + CtrlP + "9" + Back + "b\r" +        // code erased in one step
                       head + CtrlP + "5" + std::string(27, 'c') // carried word with a code
                       + "\r" + Times(79, CtrlP + "1") + CtrlP + "5x\r" + "/ES\rQ";

    // The opening, in its colours.
    ColourScreen opening(11);
    opening.Put(3, "You may now write a new auto-msg for ")
        .Put(11, "Test Bbs\r\n")
        .Raw("\r\n")
        .Put(3, "You have a maximum of ")
        .Put(11, "25")
        .Put(3, " lines.\r\n")
        .Put(11, "Enter ")
        .Put(15, "\"/HELP\"")
        .Put(11, " for help with commands\r\n")
        .Put(14, Rule + "\r\n");

    ColourScreen typed(14);
    typed.Put(7, "a").Put(14, "b").Raw("\r\n");
    typed.Put(7, "a").Raw("\r\n");
    typed.Put(7, "a").Put(9, "b").Raw("\r\n");
    typed.Put(7, head)
        .Put(14, std::string(27, 'c'))
        .Put(14, std::string(30, '\b') + std::string(30, ' '))
        .Raw("\r\n");
    std::string carry = "b\x03\x05" + std::string(27, 'c');
    typed.Put(7, carry).Raw("\r\n"); // the code goes out raw, in light grey
    typed.Put(7, "5").Raw("\r\n");
    typed.Put(7, "/ES").Raw("\r\n");
    typed.Raw("\r\n").Put(15, "Saving your Auto-Message......" + Times(30, Rub) +
                                  "Your Auto-Message is now saved" + Times(30, Rub));

    return {"ColourCodesWithGraphics",
            keys,
            typed.Bytes(),
            FileLines({"a\x03\x05"
                       "b" +
                           Hard,
                       "a" + Hard, "ab" + Hard, std::string(50, 'a'), carry + Hard,
                       Times(79, "\x03\x01") + "5" + Hard}),
            true,
            opening.Bytes()};
}

// A coloured line listed from the edit menu and saved: the message display
// turns the rest of the line light cyan at its colour code.
EditorCase ColouredLineListed() {
    const std::string stored = "Hi \x03\x03there" + Hard;
    ColourScreen screen(14);
    screen.Put(7, "Hi ").Put(11, "there").Raw("\r\n");
    screen.Put(7, "/EX").Raw("\r\n");
    screen.Raw("\r\n").Put(11, "S,L,A,C,R,I,D,U,Z,? : ").Put(14, "L\r\n");
    screen.Raw("\r\n").Put(15, "With line numbers? ").Put(14, "N\r\n").Raw("\r\n");
    screen.Put(7, " \r\n").Put(14, Rule + "\r\n");
    screen.Put(7, ".").Raw(Rub).Put(7, "Hi ").Put(11, "there");
    screen.Put(7, ".").Raw(Rub).Raw("\r\n");
    screen.Put(14, Rule + "\r\n").Put(15, "---===>").Put(14, " Total lines: ");
    screen.Put(11, "1\r\n").Raw("\r\n");
    screen.Raw("\r\n").Put(11, "S,L,A,C,R,I,D,U,Z,? : ").Put(14, "S\r\n");
    screen.Raw("\r\n").Put(15, "Saving your Auto-Message......" + Times(30, Rub) +
                                   "Your Auto-Message is now saved" + Times(30, Rub));
    return {"ColouredLineListedAndSaved",
            "W"
            "Hi " +
                CtrlP +
                "3there\r"
                "/EX\r"
                "ln"
                "S"
                "Q",
            screen.Bytes(), FileLines({stored}), true};
}

std::vector<EditorCase> Sessions() {
    return {EditingKeys(), WordWrap(), ColourCodes(), ColouredLineListed()};
}

class EditorTypingTable : public testing::TestWithParam<EditorCase> {};

TEST_P(EditorTypingTable, Session) {
    PlaySession(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, EditorTypingTable, testing::ValuesIn(Sessions()), CaseName);

} // namespace
