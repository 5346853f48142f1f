// tovri4_screen_ansi: the screen a caller's ANSI-BBS terminal shows after
// the door's line bytes, as an 80 by 25 ANSI file for `ansilove`.
//
//   tovri4_screen_ansi NEEDLE [N] < line-bytes > screen.ans
//
// The bytes on standard input are fed to the terminal emulator of the
// tests up to the end of the Nth (default: the first) occurrence of
// NEEDLE, a byte string with C escapes (\e, \r, \n, \\). The screen then is
// written row by row in code page 437, each colour change as the SGR
// sequence of a PC attribute. Exit code 1 when NEEDLE does not occur N
// times.
#include "host/codec/cp437.h"
#include "tests/harness/vterm_screen.h"

#include <array>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

namespace {

std::string Unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        switch (s[++i]) {
        case 'e': out += '\x1b'; break;
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        default: out += s[i]; break;
        }
    }
    return out;
}

char32_t CodePoint(const std::string& utf8) {
    auto b = static_cast<unsigned char>(utf8[0]);
    if (b < 0x80) {
        return b;
    }
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    char32_t cp = b & (0x3F >> extra);
    for (int i = 1; i <= extra && i < static_cast<int>(utf8.size()); ++i) {
        cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
    }
    return cp;
}

// The byte a PC screen shows as the cell's character (the pictures of the
// control bytes included); a blank for anything else.
char Cp437Byte(const std::string& utf8) {
    char32_t cp = CodePoint(utf8);
    int b = host::Cp437FromUnicode(cp);
    if (b >= 32) {
        return static_cast<char>(b);
    }
    for (int c = 1; c < 32; ++c) {
        if (host::Cp437Shown(static_cast<std::uint8_t>(c)) == cp) {
            return static_cast<char>(c);
        }
    }
    return b >= 0 ? static_cast<char>(b) : ' ';
}

// The SGR sequence of a PC attribute, as the door writes it.
std::string Sgr(int fg, int bg, bool blink) {
    static const char digit[] = "04261537";
    std::string s = "\x1b[0;";
    s += fg > 7 ? "1" : "0";
    if (blink) {
        s += ";5";
    }
    s += ";3";
    s += digit[fg & 7];
    s += ";4";
    s += digit[bg & 7];
    s += "m";
    return s;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: tovri4_screen_ansi NEEDLE [N] < line-bytes > screen.ans\n";
        return 2;
    }
    const std::string needle = Unescape(argv[1]);
    const int count = argc == 3 ? std::stoi(argv[2]) : 1;
    std::string bytes{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};

    std::size_t end = 0;
    for (int i = 0; i < count; ++i) {
        std::size_t at = needle.empty() ? std::string::npos : bytes.find(needle, end);
        if (at == std::string::npos) {
            std::cerr << "tovri4_screen_ansi: \"" << argv[1] << "\" occurs fewer than " << count
                      << " times\n";
            return 1;
        }
        end = at + needle.size();
    }

    harness::VtermScreen screen(harness::Charset::Cp437);
    screen.Feed(std::string_view(bytes).substr(0, end));

    // Each row whole (80 cells wrap to the next row by themselves), the
    // colour set wherever it changes, so that empty rows keep their place.
    std::string out;
    int fg = -2;
    int bg = -2;
    bool blink = false;
    for (int r = 0; r < screen.Rows(); ++r) {
        for (int c = 0; c < screen.Cols(); ++c) {
            harness::ScreenCell cell = screen.Cell(r, c);
            int cf = cell.Foreground < 0 ? 7 : cell.Foreground;
            int cb = cell.Background < 0 ? 0 : cell.Background;
            if (cf != fg || cb != bg || cell.Blink != blink) {
                fg = cf;
                bg = cb;
                blink = cell.Blink;
                out += Sgr(fg, bg, blink);
            }
            out += Cp437Byte(cell.Char);
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
