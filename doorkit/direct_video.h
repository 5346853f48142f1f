// Direct screen writing: characters and attributes straight into the local
// text screen, frames, filled boxes and the exploding box.
#pragma once

#include "host/codec/bounded_text.h"

#include <cstdint>
#include <string_view>

// This host has one text screen, standing in for colour video memory, and
// no adapter to probe: where the screen lies, and that its writes need not
// wait for a retrace, are the same for every run.
constexpr std::uint16_t VideoSegment = 0xB800;
constexpr bool SnowCheck = false;
// The pause factor of the exploding box (see ExplodeBox's pause).
constexpr std::int32_t ExplodeDelay = 100;

void WriteAt(std::uint8_t x, std::uint8_t y, std::uint8_t attr, std::string_view text);
std::uint8_t MakeAttr(std::uint8_t fg, std::uint8_t bg);
Text<80> FillText(std::int16_t len, char ch);
void ClearRegion(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                 std::int16_t fg, std::int16_t bg);
void DrawFrame(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t fg,
               std::int16_t bg, std::int16_t style);
void DrawBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t fg,
             std::int16_t bg, std::int16_t style);
void ExplodeBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t fg,
                std::int16_t bg, std::int16_t style);
