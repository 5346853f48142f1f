#include "doorkit/door_output.h"

#include "doorkit/caller_info.h"
#include "doorkit/door_io.h"
#include "doorkit/door_keys.h"
#include "doorkit/fossil.h"
#include "host/base/local_console.h"
#include "host/base/waiting.h"
#include "host/codec/pc_colors.h"

#include <cstring>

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

// The 12 bytes of the ANSI sequence for a colour at `out`.
void PutAnsiColor(char* out, std::uint8_t background, std::uint8_t foreground, std::uint8_t blink) {
    char bright = '0';
    if (foreground > 7) {
        foreground = static_cast<std::uint8_t>(foreground - 8);
        bright = '1';
    }
    // ESC [ 0 ; bright ; 3 fg ; 4 bg m, or blinking ESC [ bright ; 5 ; 3 fg ; 4 bg m:
    // always twelve bytes.
    const char seq[AnsiColorBytes] = {Esc,
                                      '[',
                                      blink == 1 ? bright : '0',
                                      ';',
                                      blink == 1 ? '5' : bright,
                                      ';',
                                      '3',
                                      AnsiColorMap[foreground & 7],
                                      ';',
                                      '4',
                                      AnsiColorMap[background & 7],
                                      'm'};
    std::memcpy(out, seq, sizeof seq);
}

// The text and, asked for, the line end, cut to 255 together: a 254-byte
// text keeps its CR only. The watch runs before and after; the colour
// sequence, the text and the line end are handed over as one.
void Output(std::string_view text, LineEnd mode, const ColorAttr& colour) {
    OutputBurst piece;
    piece.Write(colour, text, mode);
    piece.Send();
    CheckWatch();
}

} // namespace

void DoorSendChar(char ch) {
    KeepTheWatch();
    FossilTransmit(std::string_view(&ch, 1));
}

Text<AnsiColorBytes> AnsiColorText(std::uint8_t background, std::uint8_t foreground,
                                   std::uint8_t blink) {
    char seq[AnsiColorBytes];
    PutAnsiColor(seq, background, foreground, blink);
    return Text<AnsiColorBytes>(std::string_view(seq, sizeof seq));
}

void DoorSetColor(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink) {
    if (CallerInfo.Graphics) {
        ToBoth(AnsiColorText(background, foreground, blink).view());
    }
}

void DoorOutput(std::string_view text, LineEnd mode, std::uint8_t background,
                std::uint8_t foreground, std::uint8_t blink) {
    Output(text, mode, ColorAttr{background, foreground, blink});
}

void DoorWrite(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink,
               std::string_view text) {
    Output(text, LineEnd::NoCrLf, ColorAttr{background, foreground, blink});
}

void DoorWriteLn(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink,
                 std::string_view text) {
    Output(text, LineEnd::CrLf, ColorAttr{background, foreground, blink});
}

OutputBurst::OutputBurst() {
    CheckWatch();
}

void OutputBurst::Add(std::string_view bytes) {
    if (bytes_.size() - size_ < bytes.size()) {
        Send();
    }
    std::memcpy(bytes_.data() + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
}

void OutputBurst::Write(const ColorAttr& colour, std::string_view text, LineEnd mode) {
    text = text.substr(0, Str255::Capacity);
    if (bytes_.size() - size_ < AnsiColorBytes + text.size() + 2) {
        Send();
    }
    char* at = bytes_.data() + size_;
    ColorAttr& current = DoorState.CurrentColor;
    if (colour.Foreground != current.Foreground || colour.Background != current.Background ||
        colour.Blink != current.Blink) {
        current = colour;
        if (CallerInfo.Graphics) {
            PutAnsiColor(at, colour.Background, colour.Foreground, colour.Blink);
            at += AnsiColorBytes;
        }
    }
    std::memcpy(at, text.data(), text.size());
    at += text.size();
    if (mode == LineEnd::CrLf && text.size() < Str255::Capacity) {
        *at++ = Cr;
        if (text.size() + 1 < Str255::Capacity) {
            *at++ = Lf;
        }
    }
    size_ = static_cast<std::size_t>(at - bytes_.data());
}

void OutputBurst::RubOut() {
    static constexpr char rubOut[] = {Bs, ' ', Bs};
    Add(std::string_view(rubOut, 3));
}

void OutputBurst::NewLine() {
    static constexpr char crLf[] = {Cr, Lf};
    Add(std::string_view(crLf, 2));
}

void OutputBurst::Send() {
    if (size_ > 0) {
        TextToBoth(std::string_view(bytes_.data(), size_));
        size_ = 0;
    }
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
