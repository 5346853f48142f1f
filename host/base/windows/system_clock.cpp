// Windows' clocks: the system time in 100-nanosecond units since 1601, the
// performance counter for deadlines, and the C runtime's local time, which
// honours TZ as the host set it.
#include "host/base/system_clock.h"

#include <windows.h>

#include <ctime>

namespace host::detail {

namespace {

// 100-nanosecond units from 1601 to 1970.
constexpr std::int64_t EpochOffset = 116444736000000000LL;

bool zoneRead = false;

std::int64_t FileTimeUnits() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return (static_cast<std::int64_t>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime) - EpochOffset;
}

} // namespace

SystemTime TickTimeNow() {
    std::int64_t units = FileTimeUnits();
    return SystemTime{units / 10000000, static_cast<int>(units % 10000000) * 100};
}

std::int64_t SecondNow() {
    return FileTimeUnits() / 10000000;
}

std::int64_t SteadyUs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart / frequency.QuadPart * 1000000 +
           now.QuadPart % frequency.QuadPart * 1000000 / frequency.QuadPart;
}

std::tm LocalCalendarOf(std::int64_t second) {
    if (!zoneRead) {
        _tzset();
        zoneRead = true;
    }
    __time64_t now = second;
    tm local{};
    _localtime64_s(&local, &now);
    return local;
}

} // namespace host::detail
