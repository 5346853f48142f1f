// For in-process tests of the key road: a remote caller on a socketpair, a
// local keyboard fed through a pipe on standard input, the local copy
// captured from standard output, and a fake clock.
#pragma once

#include "doorkit/caller_info.h"
#include "doorkit/door_state.h"
#include "doorkit/fossil.h"
#include "host/clock.h"
#include "host/local_keyboard.h"
#include "tests/host/line_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace keytest {

// Standard input becomes a pipe that stays open for the whole process, so
// the local keyboard never ends; keys written here are the sysop's.
inline int LocalKeysFd() {
    static int writeEnd = [] {
        int p[2];
        if (pipe2(p, O_CLOEXEC) != 0) {
            return -1;
        }
        dup2(p[0], STDIN_FILENO);
        close(p[0]);
        return p[1];
    }();
    return writeEnd;
}

inline void TypeLocal(std::string_view keys) {
    int fd = LocalKeysFd();
    ssize_t n = write(fd, keys.data(), keys.size());
    (void)n;
}

// A clock that is always a hair before the next minute, so that every wait
// for a minute change is short, and moves on one minute each `msPerMinute`
// of real time once started.
struct FakeClock {
    static inline std::atomic<int> startMinute{9 * 60 + 5};
    static inline std::atomic<std::int64_t> startMs{-1};
    static inline std::atomic<int> msPerMinute{0}; // 0: the clock stands
    static inline std::atomic<int> reads{0};

    static host::ClockReading Read() {
        ++reads;
        int minute = startMinute;
        if (msPerMinute > 0 && startMs >= 0) {
            minute += static_cast<int>((host::SteadyMs() - startMs) / msPerMinute);
        }
        minute %= 24 * 60;
        host::ClockReading r;
        r.Year = 2024;
        r.Month = 12;
        r.Day = 21;
        r.DayOfWeek = 6;
        r.Hour = minute / 60;
        r.Minute = minute % 60;
        r.Second = 59;
        r.Hundredths = 99;
        return r;
    }
    static void StandAt(int hour, int minute) {
        msPerMinute = 0;
        startMinute = hour * 60 + minute;
        host::SetClockSource(Read);
    }
    static void Run(int hour, int minute, int ms) {
        startMinute = hour * 60 + minute;
        startMs = host::SteadyMs();
        msPerMinute = ms;
        host::SetClockSource(Read);
    }
};

// The remote caller on COM1, the door's records at their start values.
class RemoteCall : public ::testing::Test {
  protected:
    linetest::SocketLine line;
    void SetUp() override {
        LocalKeysFd();
        DoorState = DoorStateRecord{};
        CallerInfo = CallerInfoRecord{};
        CallerInfo.LocalMode = false;
        CallerInfo.TimeLeft = 60;
        FakeClock::StandAt(9, 5);
        ASSERT_TRUE(FossilCheck());
        DoorState.LastMinute = 9 * 60 + 5; // the first check has been made
        // Stray keys of an earlier test in this process are gone.
        while (host::LocalKeyAvailable()) {
            host::LocalReadKey();
        }
    }
    void TearDown() override {
        host::SetClockSource(nullptr);
        DoorState = DoorStateRecord{};
        CallerInfo = CallerInfoRecord{};
    }
};

} // namespace keytest
