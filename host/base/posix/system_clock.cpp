#include "host/base/system_clock.h"

#include <ctime>

namespace host::detail {

namespace {

#ifdef CLOCK_REALTIME_COARSE
constexpr clockid_t TickClock = CLOCK_REALTIME_COARSE;
#else
constexpr clockid_t TickClock = CLOCK_REALTIME;
#endif

bool zoneRead = false;

} // namespace

SystemTime TickTimeNow() {
    timespec ts{};
    clock_gettime(TickClock, &ts);
    return SystemTime{static_cast<std::int64_t>(ts.tv_sec), static_cast<int>(ts.tv_nsec)};
}

std::int64_t SecondNow() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

std::int64_t SteadyUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

std::tm LocalCalendarOf(std::int64_t second) {
    if (!zoneRead) {
        tzset(); // TZ as the host set it
        zoneRead = true;
    }
    auto now = static_cast<time_t>(second);
    tm local{};
    localtime_r(&now, &local);
    return local;
}

} // namespace host::detail
