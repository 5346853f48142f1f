// The installer's text helpers: upper case on screen, words for the shell.
#include "host/codec/letter_case.h"
#include "installer/shell_quote.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

TEST(InstallerTexts, UpperTextTurnsOnlyPlainLettersToCapitals) {
    EXPECT_EQ(UpperText("doors\\msg"), "DOORS\\MSG");
    EXPECT_EQ(UpperText("Bbs2 dir_x-y.z"), "BBS2 DIR_X-Y.Z");
    // Code page 437 letters such as a-umlaut (0x84) stay as they are.
    EXPECT_EQ(UpperText("\x84{|}`@[\xff"), "\x84{|}`@[\xff");
    EXPECT_EQ(UpperText(""), "");
}

// The shell reads every quoted text back byte for byte.
TEST(InstallerTexts, ShellQuoteSurvivesTheShell) {
    const std::string texts[] = {
        "",
        "plain",
        "it's",
        "''",
        "'",
        "$HOME `id` $(id) ${PATH} \\ \" ; | & < > * ? [ ] ~ #",
        "line\nbreak\ttab",
        "\x80\xfe\xff",
    };
    for (const std::string& text : texts) {
        std::string command = "printf %s " + ShellQuote(text);
        FILE* sh = popen(command.c_str(), "r");
        ASSERT_NE(sh, nullptr);
        std::string back;
        char buf[256];
        while (std::size_t n = fread(buf, 1, sizeof buf, sh)) {
            back.append(buf, n);
        }
        EXPECT_EQ(pclose(sh), 0) << command;
        EXPECT_EQ(back, text) << command;
    }
}
