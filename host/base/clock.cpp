#include "host/base/clock.h"

#include "host/base/system_clock.h"
#include "host/base/testing.h"
#include "host/base/waiting.h"

namespace host {

namespace {

ClockSource clockSource = nullptr;

} // namespace

void SetClockSource(ClockSource source) {
    clockSource = source;
}

namespace {

// The local time of the last second read. A busy door reads the clock
// before and after every text it sends: it is read at the resolution of
// the system's tick (a few milliseconds, finer than the PC's 55), and
// turned into local time once a second, as the zone's rules change at a
// second.
struct SecondRead {
    std::int64_t second = -1;
    ClockReading reading;
    int minuteOfDay = 0;
};
SecondRead lastRead;

void ReadLocalTime(std::int64_t now) {
    const std::tm local = detail::LocalCalendarOf(now);
    ClockReading& r = lastRead.reading;
    r.Year = local.tm_year + 1900;
    r.Month = local.tm_mon + 1;
    r.Day = local.tm_mday;
    r.DayOfWeek = local.tm_wday;
    r.Hour = local.tm_hour;
    r.Minute = local.tm_min;
    r.Second = local.tm_sec;
    lastRead.minuteOfDay = r.Hour * 60 + r.Minute;
    lastRead.second = now;
}

const SecondRead& SecondOf(std::int64_t now) {
    if (now != lastRead.second) {
        ReadLocalTime(now);
    }
    return lastRead;
}

} // namespace

ClockReading ReadClock() {
    if (clockSource != nullptr) {
        return clockSource();
    }
    detail::SystemTime now = detail::TickTimeNow();
    ClockReading r = SecondOf(now.second).reading;
    r.Hundredths = now.nanosecond / 10000000;
    return r;
}

int MinuteOfDay() {
    if (clockSource != nullptr) {
        ClockReading r = clockSource();
        return r.Hour * 60 + r.Minute;
    }
    // The second is all the minute needs, and the cheapest clock to read.
    return SecondOf(detail::SecondNow()).minuteOfDay;
}

int MsToNextMinute() {
    ClockReading now = ReadClock();
    return (60 - now.Second) * 1000 - now.Hundredths * 10 + 20;
}

std::int64_t SteadyMs() {
    return detail::SteadyUs() / 1000;
}

void Delay(unsigned ms) {
    std::int64_t deadline = SteadyMs() + ms;
    for (;;) {
        std::int64_t left = deadline - SteadyMs();
        if (left <= 0) {
            return;
        }
        WaitForEvents(0, static_cast<int>(left));
    }
}

} // namespace host
