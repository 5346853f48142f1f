#include "door/msg_line.h"

#include "door/auto_msg.h"
#include "door/say.h"
#include "doorkit/caller_info.h"
#include "doorkit/door_output.h"
#include "doorkit/door_state.h"

namespace {

constexpr std::uint8_t EmbeddedBackspace = 8;
constexpr std::uint8_t LineFeed = 10;
constexpr int ScreenColumns = 80;

void CountShown(int step) {
    ShownChars = static_cast<std::int16_t>(ShownChars + step);
}

} // namespace

void ShowMsgLine(Str255 line) {
    // The full stop, rubbed out again, brings the output colour to light
    // grey on black before the text starts.
    Say(LightGrey, ".");
    DoorBackChar(' ');
    int columns = 0; // the cells the bytes sent take, from the line's start
    std::size_t i = 0;
    while (i < line.size()) {
        std::uint8_t b = line.at(i);
        if (b == EmbeddedBackspace) {
            CountShown(-1);
        } else if (b == static_cast<std::uint8_t>(ColorMark)) {
            // The byte after the mark is always the digit, whatever its value.
            if (i + 1 < line.size()) {
                std::uint8_t digit = line.at(i + 1);
                if (digit <= 9 && CallerInfo.Graphics) {
                    MsgColor = ColorCodeTable[digit];
                }
            }
        } else if (b != LineFeed) {
            CountShown(1);
        }
        if (b == static_cast<std::uint8_t>(ColorMark)) {
            i += 2;
            continue;
        }
        // The hard return that ends the line is counted but not sent, and no
        // cell is erased after the text: a VT-type terminal gives byte 1 no
        // cell, so an erase there takes the line's last letter. Every line
        // shows whole.
        bool finalHardReturn =
            i + 1 == line.size() && b == static_cast<std::uint8_t>(HardReturnMark);
        if (!finalHardReturn) {
            DoorWrite(MsgColor, std::string_view(&line[i], 1));
            if (b == EmbeddedBackspace) {
                --columns;
            } else if (b != LineFeed) {
                ++columns;
            }
        }
        ++i;
    }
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
