/*
 * Keeps the message colours and the running state that MsgDisplayStartValues resets.
 */
#include "door/auto_msg.h"

#include "door/testing.h"

#include <string>

// A code's value is the row index: 6 gives black on cyan, 8 blinking light red.
const std::array<ColorAttr, 10> ColorCodeTable = {{
    {Black, LightGreen, 0},
    {Black, LightGrey, 0},
    {Black, White, 0},
    {Black, LightCyan, 0},
    {Black, Green, 0},
    {Black, Yellow, 0},
    {Cyan, Black, 0},
    {Black, Red, 0},
    {Black, LightRed, 1},
    {Black, LightBlue, 0},
}};

ColorAttr MsgColor{0, 7, 0};
std::int16_t ShownChars = 0;

void MsgDisplayStartValues() {
    MsgColor = ColorAttr{Black, LightGrey, 0};
    ShownChars = 0;
}

Str255 RuleText() {
    return Str255(std::string(79, '\xC4'));
}
