// The system's clocks. Internal to the host layer: host/base/clock turns
// them into the door's clock and its waits.
//
// What a platform provides (host/base/<platform>/system_clock.cpp): the
// time of day at the resolution of the system's tick, the second alone as
// cheaply as it can be read, a steady clock for deadlines, and the local
// time of a second (the time zone as the host set it).
#pragma once

#include "host/base/clock.h"

#include <cstdint>
#include <ctime>

namespace host::detail {

struct SystemTime {
    std::int64_t second = 0; // since the epoch
    int nanosecond = 0;
};

// The time of day as the system's tick last set it.
SystemTime TickTimeNow();
// The second of the time of day.
std::int64_t SecondNow();
// Microseconds of a steady clock.
std::int64_t SteadyUs();
// The local calendar time of `second`, as the C library's broken-down time.
std::tm LocalCalendarOf(std::int64_t second);

} // namespace host::detail
