// Line input and proper case, in process: the caller types on a socketpair
// (or the sysop on a pipe), the echo is read back from the line and from
// the captured local copy.
#include "doorkit/door_input_line.h"
#include "tests/doorkit/key_test_support.h"
#include "tests/harness/std_capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using harness::CapturedStdout;

namespace {

class InputLine : public keytest::RemoteCall {
  protected:
    void SetUp() override {
        keytest::RemoteCall::SetUp();
        // Graphics is on and colour 11 is not the start colour, so echo sent with a colour change
        // would show up as extra bytes in the exact comparisons below.
        DoorState.CurrentColor = ColorAttr{0, 11, 0};
        CallerInfo.Graphics = true; // no colour sequence may appear
    }
};

struct Typing {
    const char* name;
    std::string keys;
    // Only the first character of the mask is echoed: "*!" shows "**" for two keys. The result
    // still holds the typed keys.
    std::string mask;
    // A number and not a flag: 1 raises a-z, while 2 leaves the case as typed.
    std::int16_t upper;
    std::int16_t maxLen;
    std::string result;
    std::string echo; // on the line, the final CR LF included
};

TEST_F(InputLine, KeysByClass) {
    const std::string bs = "\b \b";
    // Rub-outs traced: b is removed by \b, c by \x10, a by \x7f, and d alone is left. At limit 2,
    // "abc" rings for the c, then \b frees a place that d takes. The row with zeros needs its
    // length given, as a zero would end the literal.
    const Typing cases[] = {
        {"plain", "abc\r", "", 0, 10, "abc", "abc\r\n"},
        {"empty line", "\r", "", 0, 10, "", "\r\n"},
        {"rub-out on empty", "\b\x10\x7f\r", "", 0, 10, "", "\r\n"},
        {"rub-outs",
         "ab\bc\x10\x7f"
         "d\r",
         "", 0, 10, "d", "ab" + bs + "c" + bs + bs + "d\r\n"},
        {"bell at the limit", "abc\bd\r", "", 0, 2, "ad", "ab\a" + bs + "d\r\n"},
        {"limit 0", "ab\r", "", 0, 0, "", "\a\a\r\n"},
        {"ignored",
         "\x1b\t\x01\x06\x0e\x0f\x11\x1c\x80\xe9\xff"
         "x\r",
         "", 0, 10, "x", "x\r\n"},
        {"control text", "\a\n\v\f\x1d\x1e\x1f~ \r", "", 0, 20, "\a\n\v\f\x1d\x1e\x1f~ ",
         "\a\n\v\f\x1d\x1e\x1f~ \r\n"},
        {"extended keys dropped", std::string("a\0H\0;b\r", 7), "", 0, 10, "ab", "ab\r\n"},
        {"mask", "pw\bx\r", "*!", 0, 10, "px", "**" + bs + "*\r\n"},
        {"upper", "aZ1z\r", "", 1, 10, "AZ1Z", "AZ1Z\r\n"},
        {"upper 2 keeps case", "aZ\r", "", 2, 10, "aZ", "aZ\r\n"},
        {"upper with mask", "ab\r", "#", 1, 10, "AB", "##\r\n"},
        {"upper before the limit", "abc\r", "", 1, 2, "AB", "AB\a\r\n"},
    };
    for (const Typing& t : cases) {
        line.Send(t.keys);
        Str255 got = DoorInputLine(t.mask, t.upper, t.maxLen);
        EXPECT_EQ(got.str(), t.result) << t.name;
        harness::WriteOut(); // the door's next wait writes the echo out
        EXPECT_TRUE(OutputEmpty()) << t.name;
        EXPECT_EQ(line.TakeCount(t.echo.size()), t.echo) << t.name;
        // The rows share one line, so a key left unread here would become input to the next row.
        EXPECT_FALSE(RemoteKeyReady()) << t.name;
    }
}

TEST_F(InputLine, TheLongestLineHolds254Characters) {
    const std::string typed(254, 'q');
    line.Send(typed + "r\r");
    EXPECT_EQ(DoorInputLine("", 0, 254).str(), typed);
    harness::WriteOut();
    EXPECT_TRUE(OutputEmpty());
    // 257 bytes are the 254 echoed characters, one bell for the refused r, and CR LF.
    EXPECT_EQ(line.TakeCount(257), typed + "\a\r\n");
}

TEST_F(InputLine, ABellReachesTheCallerButNotTheLocalCopy) {
    CapturedStdout local;
    line.Send("abc\r");
    EXPECT_EQ(DoorInputLine("", 0, 2).str(), "ab");
    EXPECT_EQ(local.Take(), "ab\r\n");
    harness::WriteOut();
    EXPECT_TRUE(OutputEmpty());
    EXPECT_EQ(line.TakeCount(5), "ab\a\r\n");
}

TEST_F(InputLine, InLocalModeTheSysopTypesAndHearsTheBell) {
    CallerInfo.LocalMode = true;
    CapturedStdout local;
    // With limit 2, the b is rubbed out, c takes its place and d is refused with a bell, which
    // gives "ac".
    TypeLocal("ab\bcd\r");
    EXPECT_EQ(DoorInputLine("", 0, 2).str(), "ac");
    EXPECT_EQ(local.Take(), "ab\b \bc\a\r\n");
    EXPECT_EQ(line.Take(100), "");
}

TEST(ProperCase, Examples) {
    // A letter is raised at the start and after a space or hyphen. An apostrophe or a digit starts
    // no word, so "1ST" becomes "1st".
    const std::pair<const char*, const char*> cases[] = {
        {"THE BLUE-GREEN BOARD", "The Blue-Green Board"},
        {"dOWNTOWN bbs", "Downtown Bbs"},
        {"rock'n roll", "Rock'n Roll"},
        {"-a", "-A"},
        {"", ""},
        {"  x", "  X"},
        {"a--b c", "A--B C"},
        {"1ST PLACE", "1st Place"},
        {"\x82T\xe9T", "\x82t\xe9t"}, // only A-Z and a-z change
    };
    for (auto [text, expected] : cases) {
        EXPECT_EQ(ProperCase(text).str(), expected) << text;
    }
    std::string longText(300, 'A');
    Str255 p = ProperCase(longText);
    EXPECT_EQ(p.size(), 255u);
    // The text is cut to 255 characters, one capital and 254 lowered.
    EXPECT_EQ(p.str(), "A" + std::string(254, 'a'));
}

} // namespace
