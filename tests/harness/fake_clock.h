// The tests' clocks. In this process: one fake clock that the host's clock
// reads instead of the system's. For a program the tests start:
// libfaketime's environment, holding its clock at one moment or running it
// faster than the real one.
#pragma once

#include "host/base/clock.h"

#include <map>
#include <string>

namespace harness {

// A reading from its parts.
host::ClockReading Reading(int year, int month, int day, int dayOfWeek, int hour, int minute,
                           int second, int hundredths = 0);

// The fake clock of the host layer. Set, StandAt and Run put it in place of
// the system clock; it stays there until Remove, or until a FakeClock
// object ends (a test or fixture that holds one leaves the system clock
// behind it).
class FakeClock {
  public:
    FakeClock() = default;
    explicit FakeClock(const host::ClockReading& at) { Set(at); }
    ~FakeClock() { Remove(); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    // The clock stands at `at`.
    static void Set(const host::ClockReading& at);
    // The clock stands at hour:minute:59.99 on Saturday 21 December 2024, a
    // hair before the next minute, so that a wait for a minute change is short.
    static void StandAt(int hour, int minute);
    // The same start, then one minute on for each `msPerMinute` of real time.
    static void Run(int hour, int minute, int msPerMinute);
    // How often the host has read the clock since it was last set.
    static int Reads();
    // The system clock back.
    static void Remove();
};

// The environment that holds the clock of a started program at `when`
// ("2024-12-21 14:05:09", time zone UTC); empty when libfaketime is not
// installed.
std::map<std::string, std::string> FrozenClock(const std::string& when);

// The environment that starts the clock of a started program at `when` and
// runs it, its monotonic clock too, `rate` times faster than the real one;
// empty when libfaketime is not installed or cannot set the door's clock.
std::map<std::string, std::string> SpedClock(const std::string& when, int rate);

} // namespace harness
