// The caller's character set, FOSSIL_CHARSET, end to end over fd:N and
// through a telnet client on telnet:N: with UTF-8 the door's code page 437
// goes out as UTF-8 and what the caller types comes back to code page 437;
// unset or CP437, the bytes as designed. auto.msg stays code page 437.
#include "tests/e2e/caller_terminal.h"
#include "tests/e2e/door_node.h"
#include "tests/e2e/editor_door.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

using doore2e::Colour;
using doore2e::DoorNode;
using doore2e::Shown;
using doore2e::Viewer;
using e2e::CallerTerminal;
using harness::Program;
using harness::Visible;
using namespace std::chrono_literals;

namespace {

struct Charset {
    const char* name;
    bool telnet;
    const char* value; // FOSSIL_CHARSET; nullptr: unset
    bool utf8;         // what the door makes of it
};

void PrintTo(const Charset& c, std::ostream* os) {
    *os << c.name;
}

const Charset Charsets[] = {
    {"FdUtf8", false, "UTF-8", true},
    {"TelnetUtf8", true, "utf8", true},
    {"FdCp437", false, "CP437", false},
    {"TelnetUnset", true, nullptr, false},
};

harness::StartOptions Options(const harness::Node& node, const Charset& c) {
    harness::StartOptions opts =
        node.Options(c.telnet ? harness::LineKind::Telnet : harness::LineKind::Fd);
    if (c.value != nullptr) {
        opts.env["FOSSIL_CHARSET"] = c.value;
    }
    return opts;
}

harness::Charset TerminalFor(const Charset& c) {
    return c.utf8 ? harness::Charset::Utf8 : harness::Charset::Cp437;
}

const std::string Rule2500 = [] {
    std::string s;
    for (int i = 0; i < 79; ++i) {
        s += "\u2500";
    }
    return s;
}();

class CallerCharset : public testing::TestWithParam<Charset> {};

} // namespace

// R: the whole screen, byte for byte, as the designed bytes with each byte
// sent as the caller's terminal takes it.
TEST_P(CallerCharset, TheReadScreenArrivesInTheCallersCharacterSet) {
    const Charset& c = GetParam();
    harness::Node node = DoorNode(true, "COM1");
    const std::string lines = "John Smith #12 on 02-03-93 at 21:05:07\x01\r\n \r\n"
                              "\x03\x05"
                              "Caf\x82 \x01 ok\x01\r\n"
                              "\xC9\xCD\xBB \xB0\xB1\xB2 \xFB \xFF\x7F\x1F"
                              "end\r\n";
    node.WriteGfile("auto.msg", lines);
    Program door(Options(node, c));
    CallerTerminal caller(door, c.telnet, TerminalFor(c));
    ASSERT_TRUE(caller.Await("\x1b[0;1;37;40m ? ")) << Visible(door.LineBytes());
    caller.Type("R");
    const std::string pause = "continue\x1b[0;1;32;40m]\x1b[0;1;33;40m-";
    ASSERT_TRUE(caller.Await(pause)) << Visible(door.LineBytes());
    const std::string grey = doore2e::Grey;
    const std::string designed =
        Viewer(true, {Shown("John Smith #12 on 02-03-93 at 21:05:07\x01"), Shown(" "),
                      Shown(doore2e::Yellow + "Caf\x82 \x01 ok\x01", grey),
                      Shown("\xC9\xCD\xBB \xB0\xB1\xB2 \xFB \xFF\x7F\x1F"
                            "end")});
    caller.Type(" Q");
    EXPECT_EQ(door.Wait(), 0) << Visible(door.LocalBytes());
    caller.Update();
    const std::string expected = caller.AsSent(designed);
    std::string seen = doore2e::AfterChoice(caller.Data(), 'R');
    EXPECT_EQ(Visible(seen.substr(0, expected.size())), Visible(expected));
    if (c.utf8) {
        EXPECT_NE(seen.find(Rule2500 + "\r\n"), std::string::npos) << Visible(seen);
        EXPECT_NE(seen.find("Caf\u00e9 \u263a ok"), std::string::npos) << Visible(seen);
        EXPECT_NE(seen.find("\u2554\u2550\u2557 \u2591\u2592\u2593 \u221a \u00a0\u2302\u25bc"
                            "end"),
                  std::string::npos)
            << Visible(seen);
    } else {
        EXPECT_NE(seen.find(std::string(79, '\xC4') + "\r\n"), std::string::npos);
        EXPECT_NE(seen.find("Caf\x82 \x01 ok"), std::string::npos) << Visible(seen);
    }
    // The local copy keeps the designed bytes, and the file its own.
    EXPECT_NE(door.LocalBytes().find(designed), std::string::npos) << Visible(door.LocalBytes());
    EXPECT_EQ(node.Gfile("auto.msg"), lines);
}

// W: typed letters stored as their code page 437 bytes and echoed back in
// the caller's character set; a character code page 437 lacks dropped; a
// character split between two sends still whole.
TEST_P(CallerCharset, TypedLettersAreStoredInCodePage437) {
    const Charset& c = GetParam();
    harness::Node node = editor_e2e::EditorNode();
    Program door(Options(node, c));
    CallerTerminal caller(door, c.telnet, TerminalFor(c));
    ASSERT_TRUE(caller.Await(" ? ")) << Visible(door.LineBytes());
    caller.Type("W");
    ASSERT_TRUE(caller.Await(std::string(79, '\xC4') + "\r\n")) << Visible(door.LineBytes());
    // What the caller types in each character set, and the echo it waits
    // for. The box corner's three UTF-8 bytes come in two sends, the second
    // only after the door has echoed what came before it.
    struct Step {
        std::string utf8, cp437, echo;
    };
    const Step steps[] = {
        {"Caf\xC3\xA9!\r", "Caf\x82!\r", "Caf\x82!\r\n"},
        {"x\xE2\x82\xACy\xF0\x9F\x98\x80z\r", "xyz\r", "xyz\r\n"}, // the euro and an emoji
        {"ab\xE2\x95", "ab", "ab"},
        {"\x94"
         "cd\r",
         "\xC9"
         "cd\r",
         "\xC9"
         "cd\r\n"},
    };
    for (const Step& step : steps) {
        caller.Type(c.utf8 ? step.utf8 : step.cp437);
        ASSERT_TRUE(caller.Await(step.echo)) << Visible(door.LineBytes());
    }
    caller.Type("/ES\r");
    ASSERT_TRUE(caller.Await("Your Auto-Message is now saved", 20s)) << Visible(door.LineBytes());
    caller.Type("Q");
    EXPECT_EQ(door.Wait(), 0) << Visible(door.LineBytes());
    editor_e2e::ExpectMessage(node.Gfile("auto.msg"),
                              editor_e2e::FileLines({"Caf\x82!\x01", "xyz\x01",
                                                     "ab\xC9"
                                                     "cd\x01"}));
}

INSTANTIATE_TEST_SUITE_P(Bindings, CallerCharset, testing::ValuesIn(Charsets),
                         [](const testing::TestParamInfo<Charset>& info) {
                             return std::string(info.param.name);
                         });
