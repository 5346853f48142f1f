// The console filter, byte by byte: what a PC's ANSI driver acts on passes
// whole, every other escape sequence is dropped whole, text and control
// bytes pass as they are.
#include "host/codec/console_filter.h"
#include "tests/harness/bytes_shown.h"

#include <gtest/gtest.h>

#include <string>

using harness::Visible;

namespace {

// Feeds a fresh filter one byte at a time and joins what each call gives back. A sequence is held
// until its last byte decides whether it passes, so most of the calls within one return nothing.
// The table gives the expected output for whole inputs, and the last test drops a half-read
// sequence by hand.
std::string Filtered(std::string_view bytes) {
    host::ConsoleFilter filter;
    std::string out;
    for (char c : bytes) {
        // The cast keeps bytes from 128 on in the range 128 to 255 where char is signed.
        out += filter.Take(static_cast<std::uint8_t>(c));
    }
    return out;
}

struct Case {
    const char* name;
    std::string in;
    std::string out;
};

// A sequence comes out whole or not at all: 32 parameter digits pass, 33 drop everything up to the
// m. A CR inside a CSI comes out at once, ahead of the sequence it interrupted, so "\x1b[1\r;2H"
// gives the CR and then "\x1b[1;2H". CAN in a CSI cancels it and is passed on, while SUB in a
// string cancels it and is swallowed.
const Case Cases[] = {
    {"text and controls", "ab\a\b\t\r\n\f\x01\x7f\x80\xff", "ab\a\b\t\r\n\f\x01\x7f\x80\xff"},
    {"colour", "\x1b[0;1;37;40mx", "\x1b[0;1;37;40mx"},
    {"colour reset", "\x1b[m", "\x1b[m"},
    {"cursor moves", "\x1b[A\x1b[2B\x1b[3C\x1b[10D", "\x1b[A\x1b[2B\x1b[3C\x1b[10D"},
    {"positions", "\x1b[H\x1b[10;5H\x1b[3;7f", "\x1b[H\x1b[10;5H\x1b[3;7f"},
    {"erase", "\x1b[2J\x1b[K\x1b[1K", "\x1b[2J\x1b[K\x1b[1K"},
    {"save and restore", "\x1b[s\x1b[u", "\x1b[s\x1b[u"},
    {"driver modes", "\x1b[=7h\x1b[=3l\x1b[=19h\x1b[?7l", "\x1b[=7h\x1b[=3l\x1b[=19h\x1b[?7l"},
    {"other modes", "\x1b[=8h\x1b[=20h\x1b[?1000h\x1b[?25l\x1b[2h\x1b[12l\x1b[?7;1h", ""},
    {"a marker without a mode", "\x1b[=7m\x1b[?7J", ""},
    {"title by BEL",
     "a\x1b]0;title\x07"
     "b",
     "ab"},
    {"clipboard by ST", "a\x1b]52;c;Y2xp\x1b\\b", "ab"},
    {"DCS APC PM SOS", "\x1bPq#0\x1b\\\x1b_x\x1b\\\x1b^y\x1b\\\x1bXz\x1b\\.", "."},
    {"a BEL does not end a DCS",
     "\x1bPa\x07"
     "b\x1b\\c",
     "c"},
    {"reports", "\x1b[6n\x1b[21t\x1b[c\x1b[>c\x1b[5n", ""},
    {"ESC and one byte",
     "\x1b"
     "c\x1b"
     "7\x1b"
     "8\x1b=\x1b"
     "D.",
     "."},
    {"ESC and intermediates", "\x1b(0\x1b#8\x1b%G.", "."},
    {"sub-parameters", "\x1b[38:2:1:2:3m.", "."},
    {"intermediates in CSI", "\x1b[2 q\x1b[!p.", "."},
    {"too long", "\x1b[" + std::string(40, '1') + "m.", "."},
    {"just long enough", "\x1b[" + std::string(32, '1') + "m",
     "\x1b[" + std::string(32, '1') + "m"},
    {"one too long", "\x1b[" + std::string(33, '1') + "m", ""},
    {"a control inside acts there", "\x1b[1\r;2H", "\r\x1b[1;2H"},
    {"CAN cancels", "\x1b[12\x18x", "\x18x"},
    {"SUB cancels a string",
     "\x1b]0;t\x1a"
     "x",
     "x"},
    {"ESC starts afresh", "\x1b[12\x1b[1m", "\x1b[1m"},
    {"ESC cuts a string short", "\x1b]0;t\x1b[1m.", "\x1b[1m."},
    {"ESC ESC", "\x1b\x1b[2J", "\x1b[2J"},
    {"a high byte spoils a CSI", "\x1b[1\xe9m.", "."},
    {"DEL is ignored inside", "\x1b[1\x7fm", "\x1b[1m"},
    {"unended at the end", "x\x1b[1;2", "x"},
};

} // namespace

TEST(ConsoleFilter, PassesOnlyWhatAPcDriverActsOn) {
    for (const Case& c : Cases) {
        // Both sides go through Visible, so a failure shows its form of the bytes and not the raw
        // escape codes.
        EXPECT_EQ(Visible(Filtered(c.in)), Visible(c.out)) << c.name;
    }
}

TEST(ConsoleFilter, ResetForgetsAPendingSequence) {
    host::ConsoleFilter filter;
    // A title left open: each byte belongs to the string, so none may come out.
    for (char c : std::string_view("\x1b]0;ti")) {
        EXPECT_TRUE(filter.Take(static_cast<std::uint8_t>(c)).empty());
    }
    filter.Reset();
    // Without the reset this t would be one more byte of the title and give nothing.
    EXPECT_EQ(filter.Take('t'), "t");
}
