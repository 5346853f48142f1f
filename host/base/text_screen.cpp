#include "host/base/text_screen.h"

#include "host/base/local_console.h"
#include "host/base/testing.h"
#include "host/codec/cp437.h"
#include "host/codec/pc_colors.h"

#include <algorithm>
#include <string>

namespace host {

namespace {

constexpr int Cells = ScreenColumns * ScreenRows;
constexpr std::int32_t Unknown = -1;

struct Screen {
    std::array<std::uint8_t, ScreenBytes> memory{};
    // What the terminal shows in each cell (character | attribute << 8);
    // Unknown until the grid has drawn it.
    std::array<std::int32_t, Cells> shown{};
    ScreenFrameHook frameHook = nullptr;

    Screen() {
        for (int c = 0; c < Cells; ++c) {
            memory[2 * c] = ' ';
            memory[2 * c + 1] = 0x07;
        }
        shown.fill(Unknown);
    }
};

Screen screen;

std::int32_t CellValue(int c) {
    return screen.memory[2 * c] | screen.memory[2 * c + 1] << 8;
}

void AppendNumber(std::string& out, int n) {
    out += std::to_string(n);
}

// The attribute as terminal colours: bright foregrounds as the bright
// colour set, bit 7 as blink, so each cell shows exactly its attribute.
void AppendColour(std::string& out, std::uint8_t attr) {
    out += "\x1b[0;";
    if (attr & 0x80) {
        out += "5;";
    }
    out += (attr & 0x08) ? '9' : '3';
    out += AnsiColorMap[attr & 0x07];
    out += ";4";
    out += AnsiColorMap[(attr >> 4) & 0x07];
    out += 'm';
}

// Draws the cells from `lo` to `hi` that differ from what the terminal
// shows, in one write, and puts the console's cursor and colour back.
void Draw(int lo, int hi) {
    if (!LocalIsTerminal()) {
        return;
    }
    bool utf8 = LocalIsUtf8();
    std::string out = "\x1b"
                      "7";
    int cursor = Unknown; // the cell the terminal's cursor is on
    int pen = Unknown;    // the attribute the terminal draws in
    bool changed = false;
    for (int c = lo; c <= hi; ++c) {
        std::int32_t value = CellValue(c);
        if (screen.shown[c] == value) {
            continue;
        }
        changed = true;
        if (c != cursor) {
            out += "\x1b[";
            AppendNumber(out, c / ScreenColumns + 1);
            out += ';';
            AppendNumber(out, c % ScreenColumns + 1);
            out += 'H';
        }
        std::uint8_t attr = screen.memory[2 * c + 1];
        if (attr != pen) {
            AppendColour(out, attr);
            pen = attr;
        }
        out += ScreenGlyph(screen.memory[2 * c], utf8);
        screen.shown[c] = value;
        // After the last column a terminal wider than the screen would not
        // wrap, so the next row is always addressed.
        cursor = (c % ScreenColumns == ScreenColumns - 1) ? Unknown : c + 1;
    }
    if (!changed) {
        return;
    }
    out += "\x1b"
           "8";
    LocalWriteRaw(out);
}

} // namespace

void ScreenStore(std::int32_t offset, std::uint8_t attr, std::string_view text) {
    int lo = Cells;
    int hi = -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::int64_t at = offset + 2 * static_cast<std::int64_t>(i);
        if (at < 0) {
            continue;
        }
        if (at > ScreenBytes - 2) {
            break;
        }
        screen.memory[at] = static_cast<std::uint8_t>(text[i]);
        screen.memory[at + 1] = attr;
        lo = std::min(lo, static_cast<int>(at / 2));
        hi = std::max(hi, static_cast<int>((at + 1) / 2));
    }
    if (lo <= hi) {
        Draw(lo, hi);
    }
}

ScreenCell ScreenCellAt(int x, int y) {
    int c = (y - 1) * ScreenColumns + (x - 1);
    return ScreenCell{screen.memory[2 * c], screen.memory[2 * c + 1]};
}

ScreenImage ScreenSnapshot() {
    ScreenImage image;
    for (int c = 0; c < Cells; ++c) {
        image[c] = ScreenCell{screen.memory[2 * c], screen.memory[2 * c + 1]};
    }
    return image;
}

void ScreenCleared(std::uint8_t attr) {
    for (int c = 0; c < Cells; ++c) {
        screen.memory[2 * c] = ' ';
        screen.memory[2 * c + 1] = attr;
        screen.shown[c] = CellValue(c);
    }
}

void LocalClearScreen() {
    ScreenCleared(LocalTextAttr);
    if (!LocalIsTerminal()) {
        return;
    }
    int fg = LocalTextAttr & 0x0F;
    int bg = (LocalTextAttr >> 4) & 0x07;
    std::string seq = "\x1b[0;";
    seq += fg > 7 ? "1;3" : "3";
    seq += AnsiColorMap[fg & 7];
    seq += ";4";
    seq += AnsiColorMap[bg];
    seq += "m\x1b[2J\x1b[H";
    LocalWriteRaw(seq);
}

void SetScreenFrameHook(ScreenFrameHook hook) {
    screen.frameHook = hook;
}

void ScreenFrameDone() {
    if (screen.frameHook != nullptr) {
        screen.frameHook();
    }
}

std::string_view ScreenGlyph(std::uint8_t ch, bool utf8) {
    // Without UTF-8 each byte goes as it is, control codes as blanks and
    // 128 to 159 as letters (an 8-bit terminal takes them for controls).
    static const std::array<char, 256> bytes = [] {
        std::array<char, 256> b{};
        b.fill(' ');
        for (int i = 32; i < 256; ++i) {
            if (i != 127) {
                b[i] = Cp437ForEightBitTerminal(static_cast<std::uint8_t>(i));
            }
        }
        return b;
    }();
    if (utf8) {
        return Cp437ShownUtf8(ch);
    }
    return std::string_view(&bytes[ch], 1);
}

} // namespace host
