#include "doorkit/door_output.h"

#include "doorkit/caller_info.h"
#include "doorkit/door_keys.h"
#include "doorkit/door_state.h"
#include "doorkit/fossil.h"
#include "host/line_driver.h"
#include "host/local_console.h"
#include "host/pc_colors.h"

namespace {

bool GraphicsOn() {
    return CallerInfo.Graphics;
}

// One byte of the local copy; while the console takes nothing the wait
// keeps the watch.
void LocalCopy(char c) {
    while (!host::LocalWriteNoWait(c)) {
        WaitForOutputRoom();
    }
}

// One byte to the line (remote mode) and the local copy.
void SendBoth(char c) {
    if (!CallerInfo.LocalMode) {
        DoorSendChar(c);
    }
    LocalCopy(c);
}

} // namespace

void DoorSendChar(char ch) {
    if (!DoorState.OutBuffered) {
        // Each byte waits until what went before has left the driver. The
        // wait wakes when the line takes bytes or hangs up. Both come from
        // one status: read apart, the queue could drain between them and
        // leave the wait with nothing to wake it.
        for (;;) {
            std::uint16_t status = FossilStatus();
            if ((status & host::LineOutputEmpty) != 0 || (status & host::LineCarrier) == 0) {
                break;
            }
            WaitForOutputRoom();
        }
    }
    while (!FossilTransmitNoWait(ch)) {
        WaitForOutputRoom();
    }
}

Text<12> AnsiColorText(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink) {
    char bright = '0';
    if (foreground > 7) {
        foreground = static_cast<std::uint8_t>(foreground - 8);
        bright = '1';
    }
    Text<12> seq;
    seq += Esc;
    seq += '[';
    if (blink == 1) {
        seq += bright;
        seq += ";5";
    } else {
        seq += "0;";
        seq += bright;
    }
    seq += ";3";
    seq += AnsiColorMap[foreground & 7];
    seq += ";4";
    seq += AnsiColorMap[background & 7];
    seq += 'm';
    return seq;
}

void DoorSetColor(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink) {
    Text<12> seq = AnsiColorText(background, foreground, blink);
    if (!GraphicsOn()) {
        return;
    }
    for (char c : seq.view()) {
        SendBoth(c);
    }
}

void DoorOutput(std::string_view text, std::string_view mode, std::uint8_t background,
                std::uint8_t foreground, std::uint8_t blink) {
    Str255 s(text);
    if (mode.substr(0, 5) == "CrLf") {
        s += Cr;
        s += Lf;
    }
    CheckWatch();
    ColorAttr& current = DoorState.CurrentColor;
    if (foreground != current.Foreground || background != current.Background ||
        blink != current.Blink) {
        current = ColorAttr{background, foreground, blink};
        CheckWatch();
        DoorSetColor(background, foreground, blink);
    }
    for (char c : s.view()) {
        if (!CallerInfo.LocalMode) {
            DoorSendChar(c);
            if (c != Bel) {
                LocalCopy(c); // the bell sounds at the caller's end only
            }
        } else {
            LocalCopy(c);
        }
    }
    CheckWatch();
}

void DoorWrite(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink,
               std::string_view text) {
    DoorOutput(text, "NoCrLf", background, foreground, blink);
}

void DoorWriteLn(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink,
                 std::string_view text) {
    DoorOutput(text, "CrLf", background, foreground, blink);
}

void DoorNewLine() {
    if (!CallerInfo.LocalMode) {
        DoorSendChar(Cr);
        DoorSendChar(Lf);
    }
    LocalCopy(Cr);
    LocalCopy(Lf);
}

void DoorBackChar(char ch) {
    if (!CallerInfo.LocalMode) {
        CheckWatch();
        DoorSendChar(Bs);
        DoorSendChar(ch);
        DoorSendChar(Bs);
    }
    LocalCopy(Bs);
    LocalCopy(ch);
    LocalCopy(Bs);
}

void DoorClearScreen() {
    host::LocalTextAttr = 0x07;
    Text<8> clear;
    if (CallerInfo.Graphics) {
        // ANSI-BBS terminals home the cursor on a clear, VT-type ones do not:
        // the home sent with it draws the next screen from the top on both.
        clear = "\x1b[2J\x1b[H";
    } else {
        clear = "\f";
    }
    DoorWrite(0, 15, 0, clear.view());
}
