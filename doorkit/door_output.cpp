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

// Nothing waits to leave the driver before a byte may be queued: OUTBUFF
// set, or everything written out has gone (or never will).
bool ReadyToQueue() {
    if (DoorState.OutBuffered) {
        return true;
    }
    std::uint16_t status = FossilStatus();
    return (status & host::LineOutputEmpty) != 0 || (status & host::LineCarrier) == 0;
}

// The copy of a run the console has room for, without BEL when the bell
// is to sound at the caller's end only.
void CopyRun(std::string_view run, bool skipBell) {
    while (!run.empty()) {
        std::size_t part = skipBell ? std::min(run.find(Bel), run.size()) : run.size();
        std::size_t taken = host::LocalWriteNoWait(run.substr(0, part));
        for (char c : run.substr(taken, part - taken)) {
            LocalCopy(c);
        }
        run.remove_prefix(std::min(part + 1, run.size()));
    }
}

// The bytes to the caller, one after another as DoorSendChar sends them.
// What the driver's queue has room for while nothing waits to leave it is
// queued in one hand-over: the same, since nothing is written out between.
void SendToCaller(std::string_view bytes) {
    if (bytes.size() > 1 && ReadyToQueue()) {
        bytes.remove_prefix(FossilWriteBlock(bytes));
    }
    for (char c : bytes) {
        DoorSendChar(c);
    }
}

// The local copy of the bytes, in one hand-over when the console has room.
void LocalCopy(std::string_view bytes) {
    if (bytes.size() > 1 && host::LocalRoom() >= bytes.size()) {
        CopyRun(bytes, false);
        return;
    }
    for (char c : bytes) {
        LocalCopy(c);
    }
}

// Each byte to the caller (remote mode) and then to the local copy. When
// the console has room for them all, the bytes the driver queues at once go
// to each side in one hand-over, the same as byte by byte, as nothing is
// written out meanwhile; the rest go byte by byte.
void SendBoth(std::string_view bytes) {
    const bool remote = !CallerInfo.LocalMode;
    if (bytes.size() > 1 && host::LocalRoom() >= bytes.size() && (!remote || ReadyToQueue())) {
        std::size_t queued = remote ? FossilWriteBlock(bytes) : bytes.size();
        CopyRun(bytes.substr(0, queued), remote);
        bytes.remove_prefix(queued);
    }
    for (char c : bytes) {
        if (remote) {
            DoorSendChar(c);
            if (c == Bel) {
                continue; // the bell sounds at the caller's end only
            }
        }
        LocalCopy(c);
    }
}

} // namespace

void DoorSendChar(char ch) {
    if (!DoorState.OutBuffered) {
        // Each byte waits until everything written out before it has left
        // the driver: bytes leave in bursts, written out when the door waits
        // or the driver's queue is full, and nothing is held back across a
        // wait. The wait wakes when the line takes bytes or hangs up.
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
    SendBoth(seq.view());
}

void DoorOutput(std::string_view text, std::string_view mode, std::uint8_t background,
                std::uint8_t foreground, std::uint8_t blink) {
    // The text and the line end, cut to 255 together: a 254-byte text
    // keeps its CR only. (Read in place: one call per byte is common.)
    text = text.substr(0, Str255::Capacity);
    std::string_view end;
    if (mode.substr(0, 5) == "CrLf") {
        static constexpr char crLf[] = {Cr, Lf};
        end = std::string_view(crLf, 2).substr(0, Str255::Capacity - text.size());
    }
    CheckWatch();
    ColorAttr& current = DoorState.CurrentColor;
    if (foreground != current.Foreground || background != current.Background ||
        blink != current.Blink) {
        current = ColorAttr{background, foreground, blink};
        CheckWatch();
        DoorSetColor(background, foreground, blink);
    }
    SendBoth(text);
    SendBoth(end);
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
    static constexpr char crLf[] = {Cr, Lf};
    if (!CallerInfo.LocalMode) {
        SendToCaller(std::string_view(crLf, 2));
    }
    LocalCopy(std::string_view(crLf, 2));
}

void DoorBackChar(char ch) {
    const char rubOut[] = {Bs, ch, Bs};
    if (!CallerInfo.LocalMode) {
        CheckWatch();
        SendToCaller(std::string_view(rubOut, 3));
    }
    LocalCopy(std::string_view(rubOut, 3));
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
