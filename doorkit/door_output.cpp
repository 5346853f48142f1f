#include "doorkit/door_output.h"

#include "doorkit/caller_info.h"
#include "doorkit/door_io.h"
#include "doorkit/door_keys.h"
#include "doorkit/fossil.h"
#include "host/base/local_console.h"
#include "host/base/waiting.h"
#include "host/codec/pc_colors.h"

namespace {

// From the first output on, the watch runs in every wait for room in the
// line's queue and the local console's: a caller or a console that stops
// reading cannot hold the door past its time, and a hang-up still ends it.
void KeepTheWatch() {
    static bool kept = false;
    if (!kept) {
        kept = true;
        host::SetRoomWaitHook(CheckWatch);
    }
}

// The bytes to the caller (remote mode), then as the local copy.
void ToBoth(std::string_view bytes) {
    KeepTheWatch();
    if (!CallerInfo.LocalMode) {
        FossilTransmit(bytes);
    }
    host::LocalWrite(bytes);
}

// A text to both sides: in remote mode its bells sound at the caller's end
// only.
void TextToBoth(std::string_view text) {
    if (CallerInfo.LocalMode) {
        ToBoth(text);
        return;
    }
    KeepTheWatch();
    FossilTransmit(text);
    for (std::size_t bel; (bel = text.find(Bel)) != std::string_view::npos;) {
        host::LocalWrite(text.substr(0, bel));
        text.remove_prefix(bel + 1);
    }
    host::LocalWrite(text);
}

// The text and, asked for, the line end, cut to 255 together: a 254-byte
// text keeps its CR only. The watch runs before and after, and before a
// colour change.
void Output(std::string_view text, bool crLf, std::uint8_t background, std::uint8_t foreground,
            std::uint8_t blink) {
    text = text.substr(0, Str255::Capacity);
    CheckWatch();
    const ColorAttr& current = DoorState.CurrentColor;
    if (foreground != current.Foreground || background != current.Background ||
        blink != current.Blink) {
        DoorState.CurrentColor = ColorAttr{background, foreground, blink};
        CheckWatch();
        DoorSetColor(background, foreground, blink);
    }
    TextToBoth(text);
    if (crLf) {
        static constexpr char crLfBytes[] = {Cr, Lf};
        ToBoth(std::string_view(crLfBytes, 2).substr(0, Str255::Capacity - text.size()));
    }
    CheckWatch();
}

} // namespace

void DoorSendChar(char ch) {
    KeepTheWatch();
    FossilTransmit(std::string_view(&ch, 1));
}

Text<12> AnsiColorText(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink) {
    char bright = '0';
    if (foreground > 7) {
        foreground = static_cast<std::uint8_t>(foreground - 8);
        bright = '1';
    }
    // ESC [ 0 ; bright ; 3 fg ; 4 bg m, or blinking ESC [ bright ; 5 ; 3 fg ; 4 bg m:
    // always twelve bytes.
    char seq[12] = {Esc,
                    '[',
                    '0',
                    ';',
                    bright,
                    ';',
                    '3',
                    AnsiColorMap[foreground & 7],
                    ';',
                    '4',
                    AnsiColorMap[background & 7],
                    'm'};
    if (blink == 1) {
        seq[2] = bright;
        seq[4] = '5';
    }
    return Text<12>(std::string_view(seq, sizeof seq));
}

void DoorSetColor(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink) {
    if (CallerInfo.Graphics) {
        ToBoth(AnsiColorText(background, foreground, blink).view());
    }
}

void DoorOutput(std::string_view text, LineEnd mode, std::uint8_t background,
                std::uint8_t foreground, std::uint8_t blink) {
    Output(text, mode == LineEnd::CrLf, background, foreground, blink);
}

void DoorWrite(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink,
               std::string_view text) {
    Output(text, false, background, foreground, blink);
}

void DoorWriteLn(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink,
                 std::string_view text) {
    Output(text, true, background, foreground, blink);
}

void DoorNewLine() {
    static constexpr char crLf[] = {Cr, Lf};
    ToBoth(std::string_view(crLf, 2));
}

void DoorBackChar(char ch) {
    const char rubOut[] = {Bs, ch, Bs};
    if (!CallerInfo.LocalMode) {
        CheckWatch();
    }
    ToBoth(std::string_view(rubOut, 3));
}

void DoorClearScreen() {
    host::LocalTextAttr = Black * 16 + LightGrey;
    Text<8> clear;
    if (CallerInfo.Graphics) {
        // ANSI-BBS terminals home the cursor on a clear, VT-type ones do not:
        // the home sent with it draws the next screen from the top on both.
        clear = "\x1b[2J\x1b[H";
    } else {
        clear = "\f";
    }
    DoorWrite(Black, White, 0, clear.view());
}
