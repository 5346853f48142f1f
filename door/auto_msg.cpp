/*
 * Holds the table that a colour digit indexes directly, digit 0 giving {0, 10, 0}, and the
 * starting values of the shared display state.
 */
#include "door/auto_msg.h"

#include <string>

const std::array<ColorAttr, 10> ColorCodeTable = {{
    {0, 10, 0},
    {0, 7, 0},
    {0, 15, 0},
    {0, 11, 0},
    {0, 2, 0},
    {0, 14, 0},
    {3, 0, 0},
    {0, 4, 0},
    {0, 12, 1},
    {0, 9, 0},
}};

ColorAttr MsgColor{0, 7, 0};
std::int16_t ShownChars = 0;

void MsgDisplayStartValues() {
    MsgColor = ColorAttr{0, 7, 0};
    ShownChars = 0;
}

Str255 RuleText() {
    return Str255(std::string(79, '\xC4'));
}
