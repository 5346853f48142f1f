// The host's clock (local time, TZ honoured) and blocking delays.
#pragma once

#include <cstdint>

namespace host {

struct ClockReading {
    int Year = 0;      // four digits
    int Month = 0;     // 1-12
    int Day = 0;       // 1-31
    int DayOfWeek = 0; // 0 = Sunday
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Hundredths = 0;
};

ClockReading ReadClock();
// The hour and minute now, as hour * 60 + minute: what the watch reads.
int MinuteOfDay();

// How long a wait may block for the door's watch to see every minute
// change: until just past the next minute boundary of the clock.
int MsToNextMinute();

// Milliseconds of a steady clock, for deadlines.
std::int64_t SteadyMs();

// Waits `ms` milliseconds, blocked in the kernel. The line keeps draining
// its output meanwhile and a hang-up signal ends the program.
void Delay(unsigned ms);

} // namespace host
