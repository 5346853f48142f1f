#include "door/msg_line.h"

#include "door/auto_msg.h"
#include "door/say.h"
#include "doorkit/caller_info.h"
#include "doorkit/door_io.h"
#include "doorkit/door_output.h"

#include <algorithm>

namespace {

constexpr char EmbeddedBackspace = 8;
constexpr char LineFeed = 10;
constexpr int ScreenColumns = 80;

// The cells the bytes take: one each but a backspace, which steps one
// back, and a line feed. ShownChars counts the same way.
int Cells(std::string_view bytes) {
    int cells = 0;
    for (char b : bytes) {
        cells += b == EmbeddedBackspace ? -1 : b == LineFeed ? 0 : 1;
    }
    return cells;
}

bool SameColor(const ColorAttr& a, const ColorAttr& b) {
    return a.Background == b.Background && a.Foreground == b.Foreground && a.Blink == b.Blink;
}

// The bytes shown in one colour, handed on together.
struct Run {
    Str255 bytes;
    ColorAttr color;
    void Show() {
        if (!bytes.empty()) {
            DoorWrite(color, bytes);
            bytes.clear();
        }
    }
    // Bytes in MsgColor.
    void Add(std::string_view shown) {
        if (shown.empty()) {
            return;
        }
        if (!bytes.empty() && !SameColor(color, MsgColor)) {
            Show();
        }
        color = MsgColor;
        bytes += shown;
    }
};

} // namespace

void ShowMsgLine(Str255 line) {
    // The full stop, rubbed out again, brings the output colour to light
    // grey on black before the text starts.
    Say(LightGrey, ".");
    DoorBackChar(' ');
    Run run;
    int columns = 0; // the cells the bytes sent take, from the line's start
    std::string_view rest = line.view();
    while (!rest.empty()) {
        std::size_t mark = std::min(rest.find(ColorMark), rest.size());
        std::string_view shown = rest.substr(0, mark);
        int cells = Cells(shown);
        ShownChars = static_cast<std::int16_t>(ShownChars + cells);
        if (mark == rest.size() && shown.back() == HardReturnMark) {
            // The hard return that ends the line is counted but not sent,
            // and no cell is erased after the text: a VT-type terminal
            // gives byte 1 no cell, so an erase there takes the line's last
            // letter. Every line shows whole.
            shown.remove_suffix(1);
            --cells;
        }
        run.Add(shown);
        columns += cells;
        if (mark + 1 < rest.size()) {
            // The byte after the mark is always the digit, whatever its value.
            auto digit = static_cast<std::uint8_t>(rest[mark + 1]);
            if (digit <= 9 && CallerInfo.Graphics) {
                MsgColor = ColorCodeTable[digit];
            }
        }
        rest.remove_prefix(std::min(mark + 2, rest.size()));
    }
    run.Show();
    // A full stop in column 80 leaves a VT-type terminal's cursor there for
    // a pending wrap: the erase would step back onto the line's last letter
    // and rub it out. Where it would land there, only its colour goes.
    if (columns > 0 && columns % ScreenColumns == ScreenColumns - 1) {
        Say(LightGrey, "");
    } else {
        Say(LightGrey, ".");
        DoorBackChar(' ');
    }
    MsgColor = ColorAttr{Black, LightGrey, 0};
}
