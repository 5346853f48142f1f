// Terminal output: every text goes to the caller's line and, as the local
// copy, to the standard output, with ANSI colour when the caller has it.
#pragma once

#include "doorkit/door_io.h"
#include "host/codec/bounded_text.h"

#include <cstdint>
#include <string_view>

// Whether DoorOutput ends the text with CR LF.
enum class LineEnd { NoCrLf, CrLf };

void DoorOutput(std::string_view text, LineEnd mode, std::uint8_t background,
                std::uint8_t foreground, std::uint8_t blink);
void DoorWrite(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink,
               std::string_view text);
void DoorWriteLn(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink,
                 std::string_view text);
// The same with the colour as one triple.
inline void DoorWrite(const ColorAttr& colour, std::string_view text) {
    DoorWrite(colour.Background, colour.Foreground, colour.Blink, text);
}
inline void DoorWriteLn(const ColorAttr& colour, std::string_view text) {
    DoorWriteLn(colour.Background, colour.Foreground, colour.Blink, text);
}
void DoorSetColor(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink);
void DoorNewLine();
void DoorBackChar(char ch);
void DoorClearScreen();
// One byte to the caller. OUTBUFF unset, it waits until everything the
// driver has written out before it has left the driver; either way it
// waits while the driver's queue is full. The watch runs in those waits.
void DoorSendChar(char ch);

// The 12-byte ANSI sequence DoorSetColor emits for a colour.
Text<12> AnsiColorText(std::uint8_t background, std::uint8_t foreground, std::uint8_t blink);
