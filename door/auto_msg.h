// The auto message in its stored form: the message-line encoding, the file
// auto.msg in the gfiles directory, its display and its saving.
#pragma once

#include "doorkit/door_output.h"
#include "host/bounded_text.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

constexpr char HardReturnMark = 1; // last byte of a line ended with Enter
constexpr char CenterMark = 2;     // first byte of a centred line
constexpr char ColorMark = 3;      // followed by a colour digit 0-9 (its value)

extern const std::array<ColorAttr, 10> ColorCodeTable;

extern ColorAttr MsgColor;
extern std::int16_t ShownChars;

void ShowMsgLine(Str255 line);
void ReadAutoMessage();
void SaveAutoMessage(std::span<const Str255> lines);
void FlashStatus(std::string_view text);
Str255 TwoDigits(std::uint16_t n);
Str255 DateText();
Str255 TimeText();

// The rule: 79 bytes of code page 437's horizontal line.
Str255 RuleText();
