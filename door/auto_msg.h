// The auto message in its stored form: the marks and colour codes of a
// message line, the colour the display and the line entry share, and the
// rule that frames the message on screen.
#pragma once

#include "doorkit/door_io.h"
#include "host/codec/bounded_text.h"

#include <array>
#include <cstdint>

constexpr char HardReturnMark = 1; // last byte of a line ended with Enter
constexpr char CenterMark = 2;     // first byte of a centred line
constexpr char ColorMark = 3;      // followed by a colour digit 0-9 (its value)

extern const std::array<ColorAttr, 10> ColorCodeTable;

extern ColorAttr MsgColor;
extern std::int16_t ShownChars;

// The rule: 79 bytes of code page 437's horizontal line.
Str255 RuleText();
