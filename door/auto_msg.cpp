#include "door/auto_msg.h"

#include "door/say.h"
#include "doorkit/door_io.h"
#include "host/clock.h"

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

Str255 TwoDigits(std::uint16_t n) {
    std::string s = std::to_string(n);
    if (s.size() < 2) {
        s = "0" + s;
    }
    return Str255(s);
}

Str255 DateText() {
    host::ClockReading now = host::ReadClock();
    return TwoDigits(static_cast<std::uint16_t>(now.Month)) + "-" +
           TwoDigits(static_cast<std::uint16_t>(now.Day)) + "-" +
           TwoDigits(static_cast<std::uint16_t>(now.Year % 100));
}

Str255 TimeText() {
    host::ClockReading now = host::ReadClock();
    return TwoDigits(static_cast<std::uint16_t>(now.Hour)) + ":" +
           TwoDigits(static_cast<std::uint16_t>(now.Minute)) + ":" +
           TwoDigits(static_cast<std::uint16_t>(now.Second));
}

Str255 RuleText() {
    return Str255(std::string(79, '\xC4'));
}

// The text stays half a second, then goes from right to left; no keys are
// read meanwhile, so nothing the caller types is lost.
void FlashStatus(std::string_view text) {
    Str255 shown(text);
    Say(15, shown);
    host::Delay(500);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        host::Delay(10);
        DoorBackChar(' ');
    }
}
