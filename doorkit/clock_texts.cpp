/*
 * Turns readings of the host's clock into fixed text forms. Each text is built from a single
 * reading, so its parts belong to the same moment; two calls in a row may fall on either side of
 * midnight.
 */
#include "doorkit/clock_texts.h"

#include "host/base/clock.h"

#include <string>

namespace {

constexpr const char* DayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* MonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

Str255 TwoDigitsOf(int n) {
    return TwoDigits(static_cast<std::uint16_t>(n));
}

} // namespace

Str255 TwoDigits(std::uint16_t n) {
    std::string s = std::to_string(n);
    if (s.size() < 2) {
        s = "0" + s;
    }
    return Str255(s);
}

Str255 TimeText() {
    host::ClockReading now = host::ReadClock();
    return TwoDigitsOf(now.Hour) + ":" + TwoDigitsOf(now.Minute) + ":" + TwoDigitsOf(now.Second);
}

Str255 DateText() {
    host::ClockReading now = host::ReadClock();
    // Only the last two digits of the year are kept: 2005 gives 5, which TwoDigitsOf pads to "05".
    return TwoDigitsOf(now.Month) + "-" + TwoDigitsOf(now.Day) + "-" + TwoDigitsOf(now.Year % 100);
}

Text<10> ClockText() {
    return Text<10>(TimeText());
}

Text<20> LongDateText() {
    host::ClockReading now = host::ReadClock();
    // Months count from 1 and the table from 0: January gives 12 % 12 = 0, December 23 % 12 = 11.
    std::string s = std::string(DayNames[now.DayOfWeek % 7]) + ", " +
                    MonthNames[(now.Month + 11) % 12] + " " + std::to_string(now.Day) + ", " +
                    std::to_string(now.Year);
    return Text<20>(s);
}
