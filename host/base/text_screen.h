// The local text screen: 80 by 25 cells of a character (code page 437) and
// its attribute, standing in for the PC's text video memory: this host has
// this one screen, with no adapter to detect.
//
// When the local console is a terminal, every change is drawn there at once:
// only the cells that changed, placed by cursor addressing, in the
// attribute's colours (bit 7 blinks), with the console's cursor and colour
// put back afterwards. Otherwise the grid is kept and nothing of it is
// written anywhere.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace host {

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;
// Bytes of video memory: a character and an attribute per cell.
constexpr int ScreenBytes = ScreenColumns * ScreenRows * 2;

struct ScreenCell {
    std::uint8_t Ch = ' ';
    std::uint8_t Attr = 0x07;
    friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

// The cells in row order: cell (X, Y) is element (Y - 1) * 80 + X - 1.
using ScreenImage = std::array<ScreenCell, ScreenColumns * ScreenRows>;

// Stores each character of `text` with `attr` into consecutive cells,
// starting at byte `offset` of video memory, and draws the change. Cells
// that fall outside the screen are dropped.
void ScreenStore(std::int32_t offset, std::uint8_t attr, std::string_view text);

// The console's screen has been cleared: every cell is a blank in `attr`,
// as the terminal now shows it.
void ScreenCleared(std::uint8_t attr);

// Clears the console's screen in its text attribute (LocalTextAttr), cursor
// to the top left, and with it the text screen: every cell a blank in that
// attribute. Writes nothing into a console that is not a terminal.
void LocalClearScreen();

// One frame of an animation is complete (tests watch the frames).
void ScreenFrameDone();

// The terminal bytes that show code page 437 character `ch` in a cell: the
// character a PC screen shows, in UTF-8 on a UTF-8 terminal, otherwise the
// byte itself with control codes as blanks, so none acts on the terminal.
std::string_view ScreenGlyph(std::uint8_t ch, bool utf8);

} // namespace host
