#include "door/msg_line.h"

#include "door/auto_msg.h"
#include "doorkit/caller_info.h"
#include "doorkit/door_io.h"
#include "doorkit/door_output.h"

#include <algorithm>

namespace {

constexpr char EmbeddedBackspace = 8;
constexpr char LineFeed = 10;
constexpr int ScreenColumns = 80;

// How often `b` is among the bytes.
int Count(std::string_view bytes, char b) {
    int n = 0;
    for (std::size_t at = bytes.find(b); at != std::string_view::npos; at = bytes.find(b, at + 1)) {
        ++n;
    }
    return n;
}

// The cells a byte takes: one, but a backspace steps one back and a line
// feed takes none. ShownChars counts the same way.
int CellsOf(char b) {
    return b == EmbeddedBackspace ? -1 : b == LineFeed ? 0 : 1;
}

// The cells of all the bytes.
int Cells(std::string_view bytes) {
    return static_cast<int>(bytes.size()) - 2 * Count(bytes, EmbeddedBackspace) -
           Count(bytes, LineFeed);
}

} // namespace

void ShowMsgLine(Str255 line, LineEnd end) {
    // The line goes as one burst, the watch run once before it: its runs of
    // one colour each with their colour sequences, the rub-outs between.
    OutputBurst burst;
    // The full stop, rubbed out again, brings the output colour to light
    // grey on black before the text starts.
    constexpr ColorAttr lightGrey{Black, LightGrey, 0};
    burst.Write(lightGrey, ".");
    burst.RubOut();
    // The cells of the bytes shown: all of the line's but its colour codes'.
    int cells = Cells(line.view());
    bool hardReturn = false;
    std::string_view rest = line.view();
    while (!rest.empty()) {
        std::size_t mark = std::min(rest.find(ColorMark), rest.size());
        std::string_view shown = rest.substr(0, mark);
        if (mark == rest.size() && shown.back() == HardReturnMark) {
            // The hard return that ends the line is counted but not sent,
            // and no cell is erased after the text: a VT-type terminal
            // gives byte 1 no cell, so an erase there takes the line's last
            // letter. Every line shows whole.
            shown.remove_suffix(1);
            hardReturn = true;
        }
        if (!shown.empty()) {
            burst.Write(MsgColor, shown);
        }
        if (mark < rest.size()) {
            cells -= CellsOf(ColorMark);
        }
        if (mark + 1 < rest.size()) {
            // The byte after the mark is always the digit, whatever its value.
            cells -= CellsOf(rest[mark + 1]);
            auto digit = static_cast<std::uint8_t>(rest[mark + 1]);
            if (digit <= 9 && CallerInfo.Graphics) {
                MsgColor = ColorCodeTable[digit];
            }
        }
        rest.remove_prefix(std::min(mark + 2, rest.size()));
    }
    ShownChars = static_cast<std::int16_t>(ShownChars + cells);
    // The cells the bytes sent take, from the line's start.
    int columns = hardReturn ? cells - 1 : cells;
    // A full stop in column 80 leaves a VT-type terminal's cursor there for
    // a pending wrap: the erase would step back onto the line's last letter
    // and rub it out. Where it would land there, only its colour goes.
    if (columns > 0 && columns % ScreenColumns == ScreenColumns - 1) {
        burst.Write(lightGrey, "");
    } else {
        burst.Write(lightGrey, ".");
        burst.RubOut();
    }
    if (end == LineEnd::CrLf) {
        burst.NewLine();
    }
    burst.Send();
    MsgColor = ColorAttr{Black, LightGrey, 0};
}
