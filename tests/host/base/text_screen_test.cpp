// The text screen: cells kept in memory order, stores outside the screen
// dropped, and what a terminal receives when standard output is one.
#include "host/base/local_console.h"
#include "host/base/testing.h"
#include "host/base/text_screen.h"
#include "tests/harness/pty.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

using host::ScreenCell;
using host::ScreenCellAt;
using host::ScreenStore;

TEST(TextScreen, CellsFollowEachOtherInRowOrder) {
    host::ScreenCleared(0x07);
    ScreenStore((2 - 1) * 160 + (79 - 1) * 2, 0x1F, "abc");
    EXPECT_EQ(ScreenCellAt(79, 2), (ScreenCell{'a', 0x1F}));
    EXPECT_EQ(ScreenCellAt(80, 2), (ScreenCell{'b', 0x1F}));
    EXPECT_EQ(ScreenCellAt(1, 3), (ScreenCell{'c', 0x1F}));
    EXPECT_EQ(ScreenCellAt(2, 3), (ScreenCell{' ', 0x07}));
}

TEST(TextScreen, StoresOutsideTheScreenAreDropped) {
    host::ScreenCleared(0x07);
    host::ScreenImage blank = host::ScreenSnapshot();
    ScreenStore(host::ScreenBytes, 0x4E, "abc");
    ScreenStore(1 << 30, 0x4E, std::string(255, 'z'));
    ScreenStore(-510, 0x4E, std::string(255, 'z'));
    EXPECT_EQ(host::ScreenSnapshot(), blank);

    ScreenStore(host::ScreenBytes - 2, 0x4E, "abc");
    ScreenStore(-4, 0x4E, "xyz");
    host::ScreenImage want = blank;
    want.back() = {'a', 0x4E};
    want.front() = {'z', 0x4E};
    EXPECT_EQ(host::ScreenSnapshot(), want);
}

TEST(TextScreen, ClearedScreenIsBlankInTheAttribute) {
    ScreenStore(0, 0x4E, "abc");
    host::ScreenCleared(0x1E);
    for (const auto& cell : host::ScreenSnapshot()) {
        ASSERT_EQ(cell, (ScreenCell{' ', 0x1E}));
    }
}

TEST(TextScreen, GlyphsForTheTerminal) {
    EXPECT_EQ(host::ScreenGlyph('A', true), "A");
    EXPECT_EQ(host::ScreenGlyph(0xC9, true), "\u2554");
    EXPECT_EQ(host::ScreenGlyph(0xFE, true), "\u25A0");
    EXPECT_EQ(host::ScreenGlyph(0x01, true), "\u263A");
    EXPECT_EQ(host::ScreenGlyph(0x1B, true), "\u2190");
    EXPECT_EQ(host::ScreenGlyph(0x7F, true), "\u2302");
    EXPECT_EQ(host::ScreenGlyph(0x00, true), " ");
    // Without UTF-8 the bytes go as they are, but no control code does.
    EXPECT_EQ(host::ScreenGlyph(0xC9, false), "\xC9");
    EXPECT_EQ(host::ScreenGlyph(0x1B, false), " ");
    EXPECT_EQ(host::ScreenGlyph(0x07, false), " ");
    EXPECT_EQ(host::ScreenGlyph('~', false), "~");
    // 128 to 159 would be control codes on an 8-bit terminal.
    EXPECT_EQ(host::ScreenGlyph(0x9B, false), "c");
    EXPECT_EQ(host::ScreenGlyph(0x90, false), "E");
    EXPECT_EQ(host::ScreenGlyph(0x9F, false), "f");
}

// Drawing on a terminal. The console decides once per process what its
// standard output is, so the drawing runs in a fresh copy of this program
// whose standard output is a pty; the test reads the pty.
constexpr const char* ChildFdVar = "TOVRI_TEXT_SCREEN_PTY";

void DrawOnTerminal() {
    // Before anything was drawn the terminal's cells are unknown: drawn
    // even when they hold what the grid holds.
    ScreenStore(0, 0x07, " ");
    // A run over the row's end, in blinking yellow on blue.
    ScreenStore(77 * 2, 0x9E, "abcde");
    // The same again: nothing changed, nothing written.
    ScreenStore(77 * 2, 0x9E, "abcde");
    // One cell changed of five.
    ScreenStore(77 * 2, 0x9E, "abXde");
    // Code page 437 and a control code, in bright white on black.
    ScreenStore(160 * 24, 0x0F, "\xC9\xCD\x01");
    // The console's clear takes the grid with it: a blank in the console's
    // colour is then nothing new.
    host::LocalTextAttr = 0x07;
    host::LocalClearScreen();
    ScreenStore(160 * 3, 0x07, "   ");
    ScreenStore(160 * 3, 0x70, "A");
}

class TerminalChild : public ::testing::Environment {
  public:
    void SetUp() override {
        const char* fd = std::getenv(ChildFdVar);
        if (fd == nullptr) {
            return;
        }
        dup2(std::atoi(fd), STDOUT_FILENO);
        DrawOnTerminal();
        host::LocalFlush(); // what a program's end writes out
        _exit(0);
    }
};

const auto* const terminalChild = ::testing::AddGlobalTestEnvironment(new TerminalChild);

// Runs DrawOnTerminal in a fresh process on a pty with `locale`; the bytes
// the terminal received.
std::string TerminalBytes(const char* locale) {
    harness::Pty pty;
    pty.MakeRaw();
    std::map<std::string, std::string> env = harness::Environment();
    env[ChildFdVar] = std::to_string(pty.Slave());
    env["LC_ALL"] = locale;
    int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    harness::ChildSetup setup;
    setup.fds = {{STDOUT_FILENO, devnull}, {pty.Slave(), pty.Slave()}};
    harness::Child child = harness::StartProgram(setup, "/proc/self/exe",
                                                 {"--gtest_filter=TextScreenOnTerminal.*"}, env);
    close(devnull);
    pty.CloseSlave();
    std::string bytes;
    for (;;) {
        pollfd p{pty.Master(), POLLIN, 0};
        if (poll(&p, 1, 30000) <= 0) {
            ADD_FAILURE() << "no end of output";
            break;
        }
        if (!harness::ReadReady(pty.Master(), bytes)) {
            break; // EIO: the child is gone
        }
    }
    EXPECT_EQ(child.Wait(std::chrono::seconds(30)), 0);
    return bytes;
}

std::string Expected(const std::string& corner, const std::string& line,
                     const std::string& smiley) {
    const std::string save = "\x1b"
                             "7";
    const std::string restore = "\x1b"
                                "8";
    return save + "\x1b[1;1H\x1b[0;37;40m " + restore +                          //
           save + "\x1b[1;78H\x1b[0;5;93;44mabc\x1b[2;1Hde" + restore +          //
           save + "\x1b[1;80H\x1b[0;5;93;44mX" + restore +                       //
           save + "\x1b[25;1H\x1b[0;97;40m" + corner + line + smiley + restore + //
           "\x1b[0;37;40m\x1b[2J\x1b[H" +                                        //
           save + "\x1b[4;1H\x1b[0;30;47mA" + restore;
}

TEST(TextScreenOnTerminal, OnlyChangedCellsWithCursorAddressingAndColours) {
    EXPECT_EQ(TerminalBytes("C.UTF-8"), Expected("\u2554", "\u2550", "\u263A"));
}

TEST(TextScreenOnTerminal, WithoutUtf8TheBytesAsTheyAre) {
    EXPECT_EQ(TerminalBytes("C"), Expected("\xC9", "\xCD", " "));
}

} // namespace
