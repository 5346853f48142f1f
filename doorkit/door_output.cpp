#include "doorkit/door_output.h"

#include "doorkit/caller_info.h"
#include "doorkit/door_keys.h"
#include "doorkit/door_state.h"
#include "doorkit/fossil.h"
#include "host/base/local_console.h"
#include "host/codec/pc_colors.h"
#include "host/line/line_driver.h"

namespace {

bool GraphicsOn() {
    return CallerInfo.Graphics;
}

// The wait for room, kept out of the roads that seldom take it so that
// they stay short.
[[gnu::cold, gnu::noinline]] void AwaitRoom() {
    WaitForOutputRoom();
}

// One byte of the local copy; while the console takes nothing the wait
// keeps the watch.
void LocalCopy(char c) {
    while (!host::LocalWriteNoWait(c)) {
        AwaitRoom();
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

// DoorSendChar's work, in line where the door sends most of its bytes.
// Unless OUTBUFF is set, each byte waits until everything written out
// before it has left the driver: bytes leave in bursts, written out when
// the door waits or the driver's queue is full, and nothing is held back
// across a wait. The wait wakes when the line takes bytes or hangs up.
inline void SendChar(char ch) {
    while (!ReadyToQueue()) {
        AwaitRoom();
    }
    while (!FossilTransmitNoWait(ch)) {
        AwaitRoom();
    }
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

// One byte to the caller (remote mode) and then to the local copy.
void SendByte(char c) {
    if (!CallerInfo.LocalMode) {
        SendChar(c);
        if (c == Bel) {
            return; // the bell sounds at the caller's end only
        }
    }
    LocalCopy(c);
}

// Whether the bytes may hold a BEL (a colour sequence holds none, and its
// copy is not searched for one).
enum class Bell { Maybe, None };

// Each byte to the caller (remote mode) and then to the local copy. When
// the console has room for them all, the bytes the driver queues at once go
// to each side in one hand-over, the same as byte by byte, as nothing is
// written out meanwhile; the rest go byte by byte.
void SendBoth(std::string_view bytes, Bell bell = Bell::Maybe) {
    if (bytes.size() > 1 && host::LocalRoom() >= bytes.size()) {
        const bool remote = !CallerInfo.LocalMode;
        if (!remote || ReadyToQueue()) {
            std::size_t queued = remote ? FossilWriteBlock(bytes) : bytes.size();
            CopyRun(bytes.substr(0, queued), remote && bell == Bell::Maybe);
            bytes.remove_prefix(queued);
        }
    }
    for (char c : bytes) {
        SendByte(c);
    }
}

// A new colour is set with the watch run before it.
[[gnu::noinline]] void ChangeColor(std::uint8_t background, std::uint8_t foreground,
                                   std::uint8_t blink) {
    DoorState.CurrentColor = ColorAttr{background, foreground, blink};
    CheckWatch();
    DoorSetColor(background, foreground, blink);
}

bool ColorDiffers(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink) {
    const ColorAttr& current = DoorState.CurrentColor;
    return foreground != current.Foreground || background != current.Background ||
           blink != current.Blink;
}

// The text and, asked for, the line end, cut to 255 together: a 254-byte
// text keeps its CR only. The watch runs before and after, and before a
// colour change.
void Output(std::string_view text, bool crLf, std::uint8_t background, std::uint8_t foreground,
            std::uint8_t blink) {
    text = text.substr(0, Str255::Capacity);
    CheckWatch();
    if (ColorDiffers(background, foreground, blink)) {
        ChangeColor(background, foreground, blink);
    }
    if (text.size() == 1) {
        SendByte(text[0]); // the viewer's call, once for every byte it shows
    } else {
        SendBoth(text);
    }
    if (crLf) {
        static constexpr char crLfBytes[] = {Cr, Lf};
        SendBoth(std::string_view(crLfBytes, 2).substr(0, Str255::Capacity - text.size()));
    }
    CheckWatch();
}

} // namespace

void DoorSendChar(char ch) {
    SendChar(ch);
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
    if (!GraphicsOn()) {
        return;
    }
    SendBoth(AnsiColorText(background, foreground, blink).view(), Bell::None);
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
