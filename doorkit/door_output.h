// Terminal output: every text goes to the caller's line and, as the local
// copy, to the standard output, with ANSI colour when the caller has it.
#pragma once

#include "doorkit/door_io.h"
#include "host/codec/bounded_text.h"

#include <array>
#include <cstddef>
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

// Output gathered in one pass and handed to the line and the local copy
// whole: the texts, rub-outs and line ends of a burst go in the order and
// colours, and with the colour sequences, that DoorWrite, DoorBackChar
// and DoorNewLine give them one by one, and the watch runs once, as the
// burst begins. Gathering serves neither the line nor the console, so
// between its pieces nothing the watch looks at changes but the clock and
// a hang-up signal, which the next watch sees as if they had come a
// moment later. What has not been sent when the burst ends goes nowhere.
class OutputBurst {
  public:
    OutputBurst();
    OutputBurst(const OutputBurst&) = delete;
    OutputBurst& operator=(const OutputBurst&) = delete;

    // DoorOutput's text and line end without its watch.
    void Write(const ColorAttr& colour, std::string_view text, LineEnd mode = LineEnd::NoCrLf);
    // DoorBackChar(' ') without its watch.
    void RubOut();
    void NewLine();
    // Hands over what it holds.
    void Send();

  private:
    void Add(std::string_view bytes);

    // A message line of 255 bytes fits whole, a colour sequence before
    // each byte it shows.
    std::array<char, 2048> bytes_;
    std::size_t size_ = 0;
};

// The 12-byte ANSI sequence DoorSetColor emits for a colour.
constexpr std::size_t AnsiColorBytes = 12;
Text<AnsiColorBytes> AnsiColorText(std::uint8_t background, std::uint8_t foreground,
                                   std::uint8_t blink);
