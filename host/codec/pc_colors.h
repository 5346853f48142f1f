// The PC's colour numbers as terminals know them.
#pragma once

#include <array>

// PC colour number (0-7: black, blue, green, cyan, red, magenta, brown,
// light grey) to the digit of the ANSI colour.
constexpr std::array<char, 8> AnsiColorMap = {'0', '4', '2', '6', '1', '5', '3', '7'};
