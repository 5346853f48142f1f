// The caller's screen as a real terminal renders it: the door's bytes from
// the line fed into a terminal emulator, and the 80 by 25 screen checked
// cell by cell, characters and colours, over fd:N and through a telnet
// client on telnet:N. An ANSI-BBS terminal in code page 437 and a VT-type
// one in UTF-8 (the door told FOSSIL_CHARSET=UTF-8) show the same screens:
// every message line whole, every screen after a clear from the top row.
#include "tests/e2e/caller_terminal.h"

#include <gtest/gtest.h>

#include <vector>

using e2e::CallerTerminal;
using harness::Program;
using harness::StartOptions;
using harness::Visible;
using namespace std::chrono_literals;

namespace {

const std::string PromptEnd = "\x1b[0;1;37;40m ? ";

// A screen's rows, text and colours as VtermScreen gives them; rows not
// listed are blank.
struct Row {
    int Index;
    std::string Text;
    std::string Colours;
};

void ExpectScreen(const harness::VtermScreen& screen, const std::vector<Row>& rows) {
    std::string wantText, gotText, wantColours, gotColours;
    auto row = rows.begin();
    for (int r = 0; r < screen.Rows(); ++r) {
        bool listed = row != rows.end() && row->Index == r;
        wantText += (listed ? row->Text : "") + "\n";
        wantColours += (listed ? row->Colours : "") + "\n";
        gotText += screen.RowText(r) + "\n";
        gotColours += screen.RowColours(r) + "\n";
        if (listed) {
            ++row;
        }
    }
    EXPECT_EQ(gotText, wantText);
    EXPECT_EQ(gotColours, wantColours);
}

// A node whose caller is on COM1 with ANSI graphics, and a gfiles directory.
harness::Node AnsiNode() {
    harness::Node node;
    node.DropFiles({.graphics = "1"}).Gfiles().UserNumber("7");
    return node;
}

// How the caller is connected and what the terminal is.
struct Caller {
    bool telnet;
    harness::Charset charset;
};

void PrintTo(const Caller& c, std::ostream* os) {
    *os << (c.telnet ? "telnet" : "fd")
        << (c.charset == harness::Charset::Utf8 ? ", VT UTF-8" : ", ANSI-BBS");
}

StartOptions Options(const harness::Node& node, const Caller& c) {
    StartOptions opts = node.Options(c.telnet ? harness::LineKind::Telnet : harness::LineKind::Fd);
    if (c.charset == harness::Charset::Utf8) {
        opts.env["FOSSIL_CHARSET"] = "UTF-8";
    }
    return opts;
}

// The main menu down to its options; the prompt is row 11.
std::vector<Row> MenuRows(std::vector<Row> below) {
    std::vector<Row> rows = {
        {0, "            Welcome to the Corvalis Door v4 for Vantor",
         "            BBBBBBB BB BBB BBBBBBBB BBBB BB BBB BBBBBB"},
        {1, "                                 By Kaldoren",
         "                                 FF FFFFFFFF"},
        {5, "What would you like to do?", "3333 33333 333 3333 33 333"},
        {7, "<R>ead OLD Auto Message", "EBE333 333 3333 3333333"},
        {8, "<W>rite NEW Auto Message", "EBE3333 333 3333 3333333"},
        {9, "<Q>uit to Fenwick Bbs", "EBE333 33 3333333 333"},
    };
    rows.insert(rows.end(), below.begin(), below.end());
    return rows;
}

void ExpectMainMenu(const harness::VtermScreen& screen) {
    ExpectScreen(screen, MenuRows({{11, "What do you want to do <RWQ> ?",
                                    "3333 33 333 3333 33 33 EBBBE F"}}));
    EXPECT_EQ(screen.CursorRow(), 11);
    EXPECT_EQ(screen.CursorCol(), 31);
}

class RealTerminal : public testing::TestWithParam<Caller> {
  protected:
    bool Telnet() const { return GetParam().telnet; }
    harness::Charset Charset() const { return GetParam().charset; }
};

INSTANTIATE_TEST_SUITE_P(
    Line, RealTerminal,
    testing::Values(Caller{false, harness::Charset::Cp437}, Caller{true, harness::Charset::Cp437},
                    Caller{false, harness::Charset::Utf8}, Caller{true, harness::Charset::Utf8}),
    [](const auto& info) {
        return std::string(info.param.telnet ? "Telnet" : "Fd") +
               (info.param.charset == harness::Charset::Utf8 ? "VtUtf8" : "AnsiBbs");
    });

TEST_P(RealTerminal, MainMenuThenFarewell) {
    harness::Node node = AnsiNode();
    Program door(Options(node, GetParam()));
    CallerTerminal caller(door, Telnet(), Charset());
    ASSERT_TRUE(caller.Await(PromptEnd)) << Visible(door.LineBytes());
    ExpectMainMenu(caller.Screen());

    // A key the menu does not take changes nothing on the screen.
    caller.Type("x");
    caller.Type("q");
    EXPECT_EQ(door.Wait(), 0) << Visible(door.LocalBytes());
    caller.Update();
    ExpectScreen(caller.Screen(),
                 {
                     {6, "Thanks for using this Vantor utility by Kaldoren",
                      "AAAAAA AAA AAAAA AAAA AAAAAA AAAAAAA AA AAAAAAAA"},
                     {8, "And now back to Fenwick Bbs", "AAA AAA AAAA AA AAAAAAA AAA"},
                 });
    EXPECT_EQ(caller.Screen().CursorRow(), 10);
}

// The stored message between its two rules, with the colour codes acted
// on, the marks and embedded backspaces and line feeds doing on the screen
// what they do on a PC terminal, and the pause's prompt.
TEST_P(RealTerminal, AutoMessageDisplay) {
    harness::Node node = AnsiNode();
    node.Write("gfiles/auto.msg", harness::Fixture("automsg/colours.msg"));
    Program door(Options(node, GetParam()));
    CallerTerminal caller(door, Telnet(), Charset());
    ASSERT_TRUE(caller.Await(PromptEnd)) << Visible(door.LineBytes());
    caller.Type("R");
    ASSERT_TRUE(caller.Await("continue\x1b[0;1;32;40m]\x1b[0;1;33;40m-"))
        << Visible(door.LineBytes());
    const std::string rule = harness::Cp437ToUtf8(std::string(79, '\xC4'));
    const std::string ruleColours(79, 'E');
    ExpectScreen(
        caller.Screen(),
        {
            {0, rule, ruleColours},
            {1, "John Smith #12 on 02-03-93 at 21:05:07", "7777 77777 777 77 77777777 77 77777777"},
            {3, "Yellow cyan", "EEEEEE BBBB"},
            {4, "\u263BCentred title", "7FFFFFFF FFFFF"},
            {5, "A line that word wrap broke", "7 7777 7777 7777 7777 77777"},
            {6, "Tyed", "7777"},
            {7, "one", "777"},
            {8, "   two", "   777"},
            {9, "Blink grey", "bbbbb 7777"},
            {10, rule, ruleColours},
            {12, "-[Press any key to continue]-", "EABBBBB BBB BBB BB BBBBBBBBAE"},
        });
    EXPECT_EQ(caller.Screen().CursorRow(), 12);
    EXPECT_EQ(caller.Screen().CursorCol(), 29);

    // Any key: the screen is cleared and the menu comes back at the top.
    caller.Type(" ");
    ASSERT_TRUE(caller.Await(PromptEnd)) << Visible(door.LineBytes());
    EXPECT_EQ(caller.Screen().RowText(0), "What would you like to do?");
    EXPECT_EQ(caller.Screen().RowText(6), "What do you want to do <RWQ> ?");
    EXPECT_EQ(caller.Screen().RowText(7), "");
    caller.Type("Q");
    EXPECT_EQ(door.Wait(), 0);
}

// A stored line whose characters fill 79 columns, ended by Enter or by the
// editor's break: the closing full stop would land in column 80, where a
// VT-type terminal holds the cursor for a pending wrap and its erase would
// take the last letter. Both lines show whole, nothing in column 80, and
// the next line starts on the row below.
TEST_P(RealTerminal, AStoredLineFilling79ColumnsShowsWhole) {
    harness::Node node = AnsiNode();
    std::string entered = std::string(78, '=') + "E";
    std::string broken = std::string(78, '-') + "B";
    node.Write("gfiles/auto.msg", "Joe #1 on 01-02-24 at 10:11:12\x01\r\n \r\n" + entered +
                                      "\x01\r\n" + broken + "\r\nnext\x01\r\n");
    Program door(Options(node, GetParam()));
    CallerTerminal caller(door, Telnet(), Charset());
    ASSERT_TRUE(caller.Await(PromptEnd)) << Visible(door.LineBytes());
    caller.Type("R");
    ASSERT_TRUE(caller.Await("continue\x1b[0;1;32;40m]\x1b[0;1;33;40m-"))
        << Visible(door.LineBytes());
    const harness::VtermScreen& screen = caller.Screen();
    EXPECT_EQ(screen.RowText(3), entered);
    EXPECT_EQ(screen.RowText(4), broken);
    EXPECT_EQ(screen.RowText(5), "next");
    EXPECT_EQ(screen.RowText(6), harness::Cp437ToUtf8(std::string(79, '\xC4')));
    for (int row : {3, 4, 5}) {
        EXPECT_EQ(screen.Cell(row, 79).Char, " ") << "row " << row;
    }
    caller.Type(" ");
    ASSERT_TRUE(caller.Await(PromptEnd)) << Visible(door.LineBytes());
    caller.Type("Q");
    EXPECT_EQ(door.Wait(), 0);
}

// The editor: a line typed past the last column wraps its last word to
// the next line, colour codes change the echo's colour, and the screen
// shows exactly that; the saved message holds the same.
TEST_P(RealTerminal, EditingSessionWithWordWrap) {
    harness::Node node = AnsiNode();
    Program door(Options(node, GetParam()));
    CallerTerminal caller(door, Telnet(), Charset());
    ASSERT_TRUE(caller.Await(PromptEnd)) << Visible(door.LineBytes());
    caller.Type("W");
    ASSERT_TRUE(caller.Await(std::string(79, '\xC4') + "\r\n")) << Visible(door.LineBytes());
    const std::string typed = "The quick brown fox jumps over the lazy dog and keeps running far "
                              "away into the hills";
    caller.Type(typed + "\r");
    caller.Type("\x10"
                "3Cyan text \x10"
                "5yellow\r");
    ASSERT_TRUE(caller.Await("yellow\r\n")) << Visible(door.LineBytes());
    ExpectScreen(
        caller.Screen(),
        MenuRows({
            {11, "What do you want to do <RWQ> ? W", "3333 33 333 3333 33 33 EBBBE F E"},
            {13, "You may now write a new auto-msg for Fenwick Bbs",
             "333 333 333 33333 3 333 33333333 333 BBBBBBB BBB"},
            {15, "You have a maximum of 25 lines.", "333 3333 3 3333333 33 BB 333333"},
            {16, "Enter \"/HELP\" for help with commands", "BBBBB FFFFFFF BBB BBBB BBBB BBBBBBBB"},
            {17, harness::Cp437ToUtf8(std::string(79, '\xC4')), std::string(79, 'E')},
            // 79 columns: "th" of "the" would have been the last; it moved on.
            {18, typed.substr(0, 75),
             "777 77777 77777 777 77777 7777 777 7777 777 777 77777 7777777 777 7777 7777"},
            {19, "the hills", "777 77777"},
            {20, "Cyan text yellow", "BBBB BBBB EEEEEE"},
        }));
    EXPECT_EQ(caller.Screen().CursorRow(), 21);
    EXPECT_EQ(caller.Screen().CursorCol(), 0);

    caller.Type("/ES\r");
    ASSERT_TRUE(caller.Await(PromptEnd, 20s)) << Visible(door.LineBytes());
    caller.Type("Q");
    EXPECT_EQ(door.Wait(), 0);
    std::string msg = node.Read("gfiles/auto.msg");
    std::string lines = typed.substr(0, 75) + "\r\nthe hills\x01\r\n" +
                        "\x03\x03"
                        "Cyan text \x03\x05yellow\x01\r\n";
    ASSERT_GE(msg.size(), lines.size());
    EXPECT_EQ(Visible(msg.substr(msg.size() - lines.size())), Visible(lines));
    EXPECT_EQ(msg.rfind("John Doe #7 on ", 0), 0u) << Visible(msg);
}

} // namespace
