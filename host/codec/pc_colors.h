// The PC's sixteen text colours: their numbers, and the digits terminals
// know them by.
#pragma once

#include <array>
#include <cstdint>

// A PC colour number. 0-7 serve as backgrounds; 8-15 are the bright
// forms of 0-7.
enum PcColor : std::uint8_t {
    Black = 0,
    Blue = 1,
    Green = 2,
    Cyan = 3,
    Red = 4,
    Magenta = 5,
    Brown = 6,
    LightGrey = 7,
    DarkGrey = 8,
    LightBlue = 9,
    LightGreen = 10,
    LightCyan = 11,
    LightRed = 12,
    LightMagenta = 13,
    Yellow = 14,
    White = 15,
};

// PC colour number (0-7: black, blue, green, cyan, red, magenta, brown,
// light grey) to the digit of the ANSI colour.
constexpr std::array<char, 8> AnsiColorMap = {'0', '4', '2', '6', '1', '5', '3', '7'};
