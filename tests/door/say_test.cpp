// The main module's text and key helpers, at the local console with keys
// from standard input.
#include "door/say.h"

#include "doorkit/caller_info.h"
#include "doorkit/door_io.h"
#include "doorkit/door_keys.h"
#include "doorkit/door_output.h"
#include "doorkit/kit_start.h"
#include "tests/harness/std_capture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// After the reset, the second number is 1 for the bright colours and 0 for plain cyan; 40 is the
// black background.
const std::string AnsiYellow = "\x1b[0;1;33;40m";
const std::string AnsiCyan = "\x1b[0;0;36;40m";
const std::string AnsiLightGreen = "\x1b[0;1;32;40m";
const std::string AnsiLightCyan = "\x1b[0;1;36;40m";

class SayTest : public testing::Test {
  protected:
    void SetUp() override {
        KitStartValues(); // a local caller without graphics
        keys_.emplace();
        local_.emplace();
    }
    // The capture ends before the key pipe, the reverse of the order in SetUp.
    void TearDown() override {
        local_.reset();
        keys_.reset();
    }
    void Type(std::string_view bytes) { keys_->Type(bytes); }
    std::string Local() { return local_->Take(); }

    std::optional<harness::PipedStdin> keys_;
    std::optional<harness::CapturedStdout> local_;
};

} // namespace

TEST_F(SayTest, SayAndSayLnUseBlackWithoutBlink) {
    CallerInfo.Graphics = true;
    DoorWrite(3, 12, 1, "");
    // Drops whatever the call with other colours wrote, so the expected text starts with Say's own
    // escape.
    Local();
    Say(Cyan, "ab");
    SayLn(Cyan, "cd");
    SayLn(Yellow, "");
    // The cyan escape appears once for two calls, as the second finds the colour already set; an
    // empty SayLn still sends its colour and line end.
    EXPECT_EQ(Local(), AnsiCyan + "abcd\r\n" + AnsiYellow + "\r\n");
    EXPECT_EQ(DoorState.CurrentColor.Background, 0);
    EXPECT_EQ(DoorState.CurrentColor.Blink, 0);
}

TEST_F(SayTest, ALongerTextIsCutTo255) {
    Say(White, std::string(300, 's'));
    EXPECT_EQ(Local(), std::string(255, 's'));
    // The line end counts towards the 255: 254 letters leave room for the carriage return but not
    // the line feed, and 300 letters lose both.
    SayLn(White, std::string(254, 'l'));
    EXPECT_EQ(Local(), std::string(254, 'l') + "\r");
    SayLn(White, std::string(300, 'l'));
    EXPECT_EQ(Local(), std::string(255, 'l'));
}

TEST_F(SayTest, AskKeyTakesALowerCaseLetterAndEchoesItUpper) {
    CallerInfo.Graphics = true;
    // Nothing before the r is in "RWQ", so AskKey reads past it all.
    Type("x1\x1b[A r");
    char choice = ' ';
    AskKey(choice, "RWQ");
    EXPECT_EQ(choice, 'R');
    EXPECT_EQ(Local(), AnsiYellow + "R\r\n"); // the ignored keys left no trace
}

TEST_F(SayTest, AskKeyEchoesOnlyTheFirstAcceptedKey) {
    // Each call must take just one accepted key: n answers the first, q the second, and W stays
    // unread.
    Type("nqW");
    char choice = ' ';
    AskKey(choice, "YN");
    EXPECT_EQ(choice, 'N');
    AskKey(choice, "RWQ");
    EXPECT_EQ(choice, 'Q');
    EXPECT_EQ(Local(), "N\r\nQ\r\n");
    // The W is still waiting.
    EXPECT_EQ(DoorGetKey(), 'W');
}

TEST_F(SayTest, PressAnyKeyShowsItsPromptAndTakesOneKey) {
    CallerInfo.Graphics = true;
    Type("ab");
    PressAnyKey();
    EXPECT_EQ(Local(), AnsiYellow + "-" + AnsiLightGreen + "[" + AnsiLightCyan +
                           "Press any key to continue" + AnsiLightGreen + "]" + AnsiYellow +
                           "-\r\n");
    // PressAnyKey used up the a without echoing it, and left the b for the next read.
    EXPECT_EQ(DoorGetKey(), 'b');
}
