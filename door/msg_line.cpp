#include "door/msg_line.h"

#include "door/auto_msg.h"
#include "door/say.h"
#include "doorkit/caller_info.h"
#include "doorkit/door_io.h"

#include <algorithm>

namespace {

constexpr char EmbeddedBackspace = 8;
constexpr char LineFeed = 10;

std::ptrdiff_t Occurrences(std::string_view bytes, char b) {
    std::ptrdiff_t n = 0;
    for (std::size_t at = bytes.find(b); at != std::string_view::npos; at = bytes.find(b, at + 1)) {
        ++n;
    }
    return n;
}

// ShownChars counts each byte shown but a backspace, which counts one
// down, and a line feed.
void CountShown(std::string_view bytes) {
    std::ptrdiff_t step = static_cast<std::ptrdiff_t>(bytes.size()) -
                          2 * Occurrences(bytes, EmbeddedBackspace) - Occurrences(bytes, LineFeed);
    ShownChars = static_cast<std::int16_t>(ShownChars + step);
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
            DoorWrite(color.Background, color.Foreground, color.Blink, bytes);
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
    Say(7, ".");
    DoorBackChar(' ');
    Run run;
    std::string_view rest = line.view();
    while (!rest.empty()) {
        std::size_t mark = std::min(rest.find(ColorMark), rest.size());
        std::string_view shown = rest.substr(0, mark);
        CountShown(shown);
        if (mark == rest.size() && shown.back() == HardReturnMark) {
            // The hard return that ends the line is counted but not sent,
            // and no cell is erased after the text: a VT-type terminal
            // gives byte 1 no cell, so an erase there takes the line's last
            // letter. Every line shows whole.
            shown.remove_suffix(1);
        }
        run.Add(shown);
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
    Say(7, ".");
    DoorBackChar(' ');
    MsgColor = ColorAttr{0, 7, 0};
}
