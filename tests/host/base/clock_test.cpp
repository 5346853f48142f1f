// The host clock: local time with the host's time zone, and delays that
// block in the kernel.
#include "host/base/clock.h"

#include "tests/harness/environment.h"
#include "tests/harness/fake_clock.h"

#include <gtest/gtest.h>

#include <ctime>

TEST(Clock, ReadsTheLocalTimeOfDayAndDate) {
    // The system clock read around the reading, so a second boundary cannot
    // fool it: the coarse clock the host reads, which lags the fine one by
    // up to a tick, so that a reading just past a second of the fine clock
    // can still show the second before.
    auto now = [] {
        timespec ts{};
#ifdef CLOCK_REALTIME_COARSE
        clock_gettime(CLOCK_REALTIME_COARSE, &ts);
#else
        clock_gettime(CLOCK_REALTIME, &ts);
#endif
        return ts.tv_sec;
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
        time_t before = now();
        host::ClockReading r = host::ReadClock();
        time_t after = now();
        if (before != after) {
            continue;
        }
        tm local{};
        localtime_r(&before, &local);
        EXPECT_EQ(r.Year, local.tm_year + 1900);
        EXPECT_EQ(r.Month, local.tm_mon + 1);
        EXPECT_EQ(r.Day, local.tm_mday);
        EXPECT_EQ(r.DayOfWeek, local.tm_wday);
        EXPECT_EQ(r.Hour, local.tm_hour);
        EXPECT_EQ(r.Minute, local.tm_min);
        EXPECT_EQ(r.Second, local.tm_sec);
        EXPECT_GE(r.Hundredths, 0);
        EXPECT_LT(r.Hundredths, 100);
        return;
    }
    FAIL() << "the clock kept crossing second boundaries";
}

TEST(ClockDeathTest, HonoursTheTimeZone) {
    // In a fresh process of its own, since the zone is read once.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto check = [] {
        harness::SetEnv("TZ", "UTC0");
        host::ClockReading utc = host::ReadClock();
        time_t now = time(nullptr);
        tm g{};
        gmtime_r(&now, &g);
        std::exit(utc.Hour == g.tm_hour || utc.Minute != g.tm_min ? 0 : 1);
    };
    EXPECT_EXIT(check(), testing::ExitedWithCode(0), "");
    auto shifted = [] {
        harness::SetEnv("TZ", "XXX-5"); // five hours east of UTC
        host::ClockReading r = host::ReadClock();
        time_t now = time(nullptr);
        tm g{};
        gmtime_r(&now, &g);
        std::exit((r.Hour - g.tm_hour + 24) % 24 == 5 || r.Minute != g.tm_min ? 0 : 1);
    };
    EXPECT_EXIT(shifted(), testing::ExitedWithCode(0), "");
}

TEST(Clock, TestsCanSetTheClock) {
    harness::FakeClock::Set(harness::Reading(1993, 2, 3, 3, 21, 5, 7));
    host::ClockReading r = host::ReadClock();
    harness::FakeClock::Remove();
    EXPECT_EQ(r.Year, 1993);
    EXPECT_EQ(r.Hour, 21);
    EXPECT_EQ(r.Second, 7);
}

TEST(Clock, DelayWaitsAtLeastItsTime) {
    std::int64_t start = host::SteadyMs();
    host::Delay(60);
    EXPECT_GE(host::SteadyMs() - start, 60);
    host::Delay(0);
}
