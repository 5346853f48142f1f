#include "tests/harness/fake_clock.h"

#include "host/base/testing.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <sys/stat.h>

namespace harness {

namespace {

// What the fake clock shows: a reading that stands, or one whose minute
// moves on with the real time once it runs.
struct Face {
    host::ClockReading at;
    std::int64_t startMs = -1;
    int msPerMinute = 0; // 0: it stands
};

std::mutex faceLock;
// Set by the test and read by whatever thread asks for the time, so it is touched under faceLock;
// the count is atomic and needs no lock.
Face face;
std::atomic<int> reads{0};

host::ClockReading Read() {
    ++reads;
    std::lock_guard lock(faceLock);
    host::ClockReading r = face.at;
    if (face.msPerMinute > 0) {
        // Minutes are counted from midnight and wrap there: a start at 23:59 with 100 ms per
        // minute shows, 250 ms later, 1439 + 2 = 1441, so 00:01. Date, weekday and seconds stay as
        // they were.
        int minute = r.Hour * 60 + r.Minute +
                     static_cast<int>((host::SteadyMs() - face.startMs) / face.msPerMinute);
        minute %= 24 * 60;
        r.Hour = minute / 60;
        r.Minute = minute % 60;
    }
    return r;
}

void Show(const Face& shown) {
    {
        std::lock_guard lock(faceLock);
        face = shown;
    }
    reads = 0;
    host::SetClockSource(Read);
}

Face HairBefore(int hour, int minute) {
    Face f;
    f.at = Reading(2024, 12, 21, 6, hour, minute, 59, 99);
    return f;
}

// Whether a library can set the door's clock. Where long has 32 bits and
// the door counts time in 64 (32-bit ARM), it reads the clock through the
// C library's 64-bit calls, which a libfaketime without them (Debian 12's)
// does not stand in for.
bool FakesTheDoorsClock(const char* lib) {
    if (sizeof(std::time_t) == sizeof(long)) {
        return true;
    }
    std::ifstream in(lib, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.find(std::string("__clock_gettime64") + '\0') != std::string::npos;
}

// libfaketime's library where Debian puts it for the machine the door is
// built for (a cross-built door preloads the target's), or null.
const char* FakeTimeLibrary() {
    for (const char* lib : {"/usr/lib/" TOVRI_MULTIARCH "/faketime/libfaketime.so.1",
                            "/usr/lib/faketime/libfaketime.so.1"}) {
        struct stat st {};
        if (stat(lib, &st) == 0) {
            return FakesTheDoorsClock(lib) ? lib : nullptr;
        }
    }
    return nullptr;
}

// The preload and the time zone; under AddressSanitizer the preloaded
// library comes before its runtime, which it must be told to accept.
std::map<std::string, std::string> FakeTime() {
    std::map<std::string, std::string> env;
    const char* lib = FakeTimeLibrary();
    if (lib == nullptr) {
        return env;
    }
    env["LD_PRELOAD"] = lib;
    env["TZ"] = "UTC";
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Options already set stay in front, parted by a colon: "a=1" becomes
    // "a=1:verify_asan_link_order=0".
    env["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") +
                          (asan != nullptr && *asan != '\0' ? ":" : "") +
                          "verify_asan_link_order=0";
    return env;
}

} // namespace

host::ClockReading Reading(int year, int month, int day, int dayOfWeek, int hour, int minute,
                           int second, int hundredths) {
    host::ClockReading r;
    r.Year = year;
    r.Month = month;
    r.Day = day;
    r.DayOfWeek = dayOfWeek;
    r.Hour = hour;
    r.Minute = minute;
    r.Second = second;
    r.Hundredths = hundredths;
    return r;
}

void FakeClock::Set(const host::ClockReading& at) {
    Face f;
    f.at = at;
    Show(f);
}

void FakeClock::StandAt(int hour, int minute) {
    Show(HairBefore(hour, minute));
}

void FakeClock::Run(int hour, int minute, int msPerMinute) {
    Face f = HairBefore(hour, minute);
    f.startMs = host::SteadyMs();
    f.msPerMinute = msPerMinute;
    Show(f);
}

int FakeClock::Reads() {
    return reads;
}

void FakeClock::Remove() {
    host::SetClockSource(nullptr);
}

std::map<std::string, std::string> FrozenClock(const std::string& when) {
    std::map<std::string, std::string> env = FakeTime();
    if (!env.empty()) {
        env["FAKETIME"] = when;
        // The monotonic clock goes on in real time, so time-outs and waits measured by it still
        // end while the date stands.
        env["FAKETIME_DONT_FAKE_MONOTONIC"] = "1";
    }
    return env;
}

std::map<std::string, std::string> SpedClock(const std::string& when, int rate) {
    std::map<std::string, std::string> env = FakeTime();
    if (!env.empty()) {
        // "@" gives a start from which the clock runs on, and "x" its speed: "@2024-12-21 14:05:09
        // x60" passes an hour per real minute.
        env["FAKETIME"] = "@" + when + " x" + std::to_string(rate);
        env["FAKETIME_DONT_RESET"] = "1";
    }
    return env;
}

} // namespace harness
