// The local console: exact bytes into a file or pipe; at a UTF-8 terminal
// code page 437 shown as Unicode with control bytes keeping their effect.
#include "host/base/local_console.h"

#include "host/base/exit_chain.h"
#include "host/base/testing.h"
#include "host/base/text_screen.h"
#include "tests/harness/caller_harness.h"
#include "tests/harness/pty.h"
#include "tests/harness/std_capture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

using harness::CapturedStdout;

// Every byte value, in order.
std::string AllBytes() {
    std::string s;
    for (int b = 0; b < 256; ++b) {
        s += static_cast<char>(b);
    }
    return s;
}

// Runs `body` with standard output on a fresh terminal in `locale`, then ends
// through the exit chain; returns what the terminal received.
std::string AtTerminal(const char* locale, const std::function<void()>& body) {
    harness::Pty pty;
    pty.MakeRaw();
    pty.Fork({STDOUT_FILENO}, [&] {
        setenv("LC_ALL", locale, 1);
        host::ConsoleRebind();
        body();
        host::Halt(0);
    });
    EXPECT_EQ(pty.Wait(), 0);
    return pty.Screen();
}

} // namespace

TEST(LocalConsole, NotATerminalGetsExactlyTheBytes) {
    CapturedStdout out;
    EXPECT_FALSE(host::LocalIsTerminal());
    host::LocalWrite(AllBytes());
    host::LocalWrite('\xFE');
    host::LocalWriteLn(" De-initializing FOSSIL");
    std::string got = out.Take();
    out.Restore();
    EXPECT_EQ(got, AllBytes() + "\xFE De-initializing FOSSIL\r\n");
}

TEST(LocalConsole, LocalOnlyOperationsWriteNothingIntoAFile) {
    CapturedStdout out;
    host::LocalTextAttr = 0x1E;
    host::LocalClearScreen();
    host::LocalWrite("x");
    std::string got = out.Take();
    out.Restore();
    host::LocalTextAttr = 0x07;
    EXPECT_EQ(got, "x");
}

TEST(LocalConsole, AUtf8TerminalShowsCodePage437AsUnicode) {
    std::string screen = AtTerminal("C.UTF-8", [] {
        host::LocalWrite("\xC4\xB3\xDA\xBF \xDB\xB0 \x8E\x81\x9B\xE1\xE2\xED\xFE\xFA");
        // Control bytes that act on a terminal keep their effect; ANSI stays.
        host::LocalWrite("\x1b[0;1;36;40m\r\n\t\x07\x08\x0b\x0c|");
        // The others are shown as a PC screen shows them, one cell each.
        host::LocalWrite("\x01\x02\x03\x0e\x0f\x18\x1a\x1f\x7f");
    });
    EXPECT_EQ(screen, "─│┌┐ █░ Äü¢ßΓφ■·"
                      "\x1b[0;1;36;40m\r\n\t\x07\x08\x0b\x0c|"
                      "☺☻♥♫☼↑→▼⌂"
                      "\x1b[0m") // the sysop's colours back at the end
        << harness::Visible(screen);
}

// An 8-bit terminal takes bytes 128 to 159 for control codes (155 CSI,
// 157 OSC, 144 DCS, 156 ST): without UTF-8 they come as the letters nearest
// their code page 437 characters, and the bytes above them as they are.
TEST(LocalConsole, AnEightBitTerminalGetsNoControlCodeAbove127) {
    std::string screen = AtTerminal("C", [] {
        host::LocalWrite("\x9B"
                         "6n|\x9D"
                         "0;T\x07|\x90q\x9C|\x80\x81\x9F\xA0\xC4\xFE");
    });
    EXPECT_EQ(screen, "c6n|Y0;T\x07|EqL|Cuf\xA0\xC4\xFE"
                      "\x1b[0m")
        << harness::Visible(screen);
}

TEST(LocalConsole, TheLocaleNamesTheTerminalsCharacterSet) {
    // The name's character set decides, installed or not.
    struct Case {
        const char* locale;
        bool utf8;
    } cases[] = {{"C.UTF-8", true},     {"en_GB.utf8@euro", true},
                 {"xx_YY.Utf-8", true}, {"de_DE.ISO-8859-1", false},
                 {"C", false},          {"POSIX", false},
                 {"en_US", false},      {"utf8", false}};
    for (const Case& c : cases) {
        std::string screen = AtTerminal(c.locale, [] { host::LocalWrite("\xC4"); });
        EXPECT_EQ(screen, std::string(c.utf8 ? "─" : "\xC4") + "\x1b[0m") << c.locale;
    }
}

TEST(LocalConsole, OtherTerminalsGetTheBytes) {
    std::string screen = AtTerminal("C", [] { host::LocalWrite("\xC4\x01\x1b[2J"); });
    // A terminal's clear is followed by the home a PC's ANSI driver does.
    EXPECT_EQ(screen, "\xC4\x01\x1b[2J\x1b[H\x1b[0m");
}

TEST(LocalConsole, AClearSentInPiecesStillHomesTheCursor) {
    std::string screen = AtTerminal("C", [] {
        // An ESC that another follows is a sequence cut short: dropped.
        host::LocalWrite("\x1b\x1b[");
        host::LocalWrite("2J");
        host::LocalWrite("\x1b[2K");
    });
    EXPECT_EQ(screen, "\x1b[2J\x1b[H\x1b[2K\x1b[0m");
}

TEST(LocalConsole, ClearScreenAtATerminalUsesTheConsoleAttribute) {
    std::string screen = AtTerminal("C.UTF-8", [] {
        host::LocalTextAttr = 0x1E; // yellow on blue
        host::LocalClearScreen();
        host::LocalTextAttr = 0x07;
        host::LocalClearScreen();
    });
    EXPECT_EQ(screen, "\x1b[0;1;33;44m\x1b[2J\x1b[H"
                      "\x1b[0;37;40m\x1b[2J\x1b[H\x1b[0m");
}

TEST(LocalConsoleDeathTest, AClosedStandardOutputIsARunTimeError) {
    auto write = [] {
        int p[2];
        if (pipe(p) != 0) {
            std::exit(99);
        }
        close(p[0]);
        dup2(p[1], STDOUT_FILENO);
        signal(SIGPIPE, SIG_IGN);
        host::ConsoleRebind();
        host::LocalWrite("lost");
        host::LocalFlush(); // written out, as at the next wait
    };
    EXPECT_EXIT(write(), testing::ExitedWithCode(101), "Runtime error 101 at 12:");
    auto bind = [] {
        int fd = open("/dev/null", O_RDONLY);
        dup2(fd, STDOUT_FILENO);
        host::ConsoleRebind();
        host::OpenLocalOutput();
    };
    EXPECT_EXIT(bind(), testing::ExitedWithCode(105), "Runtime error 105 at 12:");
}
