/*
 * Reads local wall-clock time and waits on a monotonic clock. An installed source replaces only
 * ReadClock; SteadyMs and Delay keep to CLOCK_MONOTONIC, so setting the system time does not
 * stretch or cut a delay.
 */
#include "host/clock.h"

#include "host/waiting.h"

#include <ctime>
#include <sys/time.h>

namespace host {

namespace {
ClockSource clockSource = nullptr;
}

void SetClockSource(ClockSource source) {
    clockSource = source;
}

ClockReading ReadClock() {
    if (clockSource != nullptr) {
        return clockSource();
    }
    // POSIX does not oblige localtime_r to read TZ itself, so this runs before it, once.
    static const bool zoneRead = (tzset(), true); // TZ as the host set it
    (void)zoneRead;
    timeval tv{};
    gettimeofday(&tv, nullptr);
    time_t now = tv.tv_sec;
    tm local{};
    localtime_r(&now, &local);
    ClockReading r;
    r.Year = local.tm_year + 1900;
    r.Month = local.tm_mon + 1;
    r.Day = local.tm_mday;
    r.DayOfWeek = local.tm_wday;
    r.Hour = local.tm_hour;
    r.Minute = local.tm_min;
    r.Second = local.tm_sec;
    // 0 to 99: 987654 microseconds give 98.
    r.Hundredths = static_cast<int>(tv.tv_usec / 10000);
    return r;
}

std::int64_t SteadyMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void Delay(unsigned ms) {
    std::int64_t deadline = SteadyMs() + ms;
    for (;;) {
        // Worked out afresh each round, so a wait that returns early is followed by another for
        // the rest.
        std::int64_t left = deadline - SteadyMs();
        if (left <= 0) {
            return;
        }
        WaitForEvents(0, static_cast<int>(left));
    }
}

} // namespace host
