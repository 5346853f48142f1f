// The I/O layer's start-up: start values, OUTBUFF and the clock texts.
#include "doorkit/caller_info.h"
#include "doorkit/clock_texts.h"
#include "doorkit/direct_video.h"
#include "doorkit/door_io.h"
#include "doorkit/kit_start.h"
#include "host/base/exit_chain.h"
#include "tests/harness/environment.h"
#include "tests/harness/fake_clock.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Checks what the start-up code leaves in the global state. The fixture's fake clock holds a
// chosen moment, so the date and time texts can be compared exactly. ReadOutBuff and KitStart take
// OUTBUFF from the environment, and their results are read back from DoorState and CallerInfo.
// These globals outlast a test, so the tests first set fields to values other than the expected
// ones.
host::ClockReading Reading(int y, int mo, int d, int dow, int h, int mi, int s) {
    return harness::Reading(y, mo, d, dow, h, mi, s, 99);
}

class KitStartTest : public ::testing::Test {
  protected:
    // The environment and the exit hook belong to the whole process. Without this, a later test
    // would still find OUTBUFF set, or the KitExit that StartValues expects in ExitProc.
    void TearDown() override {
        host::ExitProc = nullptr;
        harness::UnsetEnv("OUTBUFF");
    }
    harness::FakeClock clock{Reading(2025, 1, 1, 3, 9, 5, 7)};
};

} // namespace

TEST_F(KitStartTest, ClockTexts) {
    struct Case {
        host::ClockReading at;
        const char* date;
        const char* time;
    } cases[] = {
        {Reading(2025, 1, 1, 3, 9, 5, 7), "Wed, Jan 1, 2025", "09:05:07"},
        {Reading(2024, 12, 21, 6, 0, 0, 0), "Sat, Dec 21, 2024", "00:00:00"},
        {Reading(2030, 9, 30, 1, 23, 59, 59), "Mon, Sep 30, 2030", "23:59:59"},
        {Reading(2026, 7, 5, 0, 12, 10, 3), "Sun, Jul 5, 2026", "12:10:03"},
    };
    // The rows cover zero padding (9:05:07 gives "09:05:07"), midnight as 00, and a day of the
    // month without padding. The fourth number of a reading is the weekday, counted from 0 for
    // Sunday.
    for (const Case& c : cases) {
        clock.Set(c.at);
        EXPECT_EQ(LongDateText(), c.date);
        EXPECT_EQ(ClockText(), c.time);
    }
}

TEST_F(KitStartTest, OutBuffIsOnOnlyForOnInAnyCase) {
    struct Case {
        const char* value; // null: unset
        bool on;
    } cases[] = {
        {"ON", true},
        {"on", true},
        {"On", true},
        {"oN", true},
        {"ON ", false},
        {" ON", false},
        {"YES", false},
        {"1", false},
        {"", false},
        {nullptr, false},
        {"ONONONONONONON", false},
    };
    for (const Case& c : cases) {
        if (c.value == nullptr) {
            harness::UnsetEnv("OUTBUFF");
        } else {
            harness::SetEnv("OUTBUFF", c.value);
        }
        // Starts from the opposite of the expected value, so a ReadOutBuff that left the flag
        // alone would fail in each row, including those that expect false.
        DoorState.OutBuffered = !c.on;
        ReadOutBuff();
        EXPECT_EQ(DoorState.OutBuffered, c.on) << (c.value ? c.value : "(unset)");
    }
}

TEST_F(KitStartTest, StartValues) {
    clock.Set(Reading(2025, 1, 1, 3, 9, 5, 7));
    harness::SetEnv("OUTBUFF", "on");
    // From here to the call, fields get values that differ from the start values checked below. A
    // field KitStart forgot to reset would therefore show up.
    DoorState.CurrentColor = {3, 4, 1};
    DoorState.FossilPresent = DoorState.ExtendedKey = DoorState.KeyWaiting = true;
    DoorState.IdleCount = DoorState.IdleLimit = 0;
    DoorState.LastMinute = 77;
    CallerInfo.LocalMode = false;
    CallerInfo.ComPort = 3;
    CallerInfo.Graphics = true;
    CallerInfo.TimeLeft = 9;
    CallerInfo.Node = '7';
    CallerInfo.BbsType = BbsType::QuickBbs;
    CallerInfo.ExitPath = "X";
    CallerInfo.ExitInfoName = "Y";

    KitStart();

    EXPECT_TRUE(DoorState.OutBuffered);
    EXPECT_EQ(DoorState.CurrentColor.Background, 0);
    EXPECT_EQ(DoorState.CurrentColor.Foreground, 15);
    EXPECT_EQ(DoorState.CurrentColor.Blink, 0);
    EXPECT_FALSE(DoorState.FossilPresent);
    EXPECT_FALSE(DoorState.ExtendedKey);
    EXPECT_FALSE(DoorState.KeyWaiting);
    EXPECT_EQ(DoorState.IdleCount, 5);
    EXPECT_EQ(DoorState.IdleLimit, 5);
    EXPECT_EQ(DoorState.LastMinute, 0);
    EXPECT_TRUE(CallerInfo.LocalMode);
    EXPECT_EQ(CallerInfo.ComPort, 0);
    EXPECT_FALSE(CallerInfo.Graphics);
    EXPECT_EQ(CallerInfo.TimeLeft, 0);
    EXPECT_EQ(CallerInfo.Node, '1');
    EXPECT_EQ(CallerInfo.BbsType, BbsType::RemoteAccess);
    EXPECT_EQ(CallerInfo.ExitPath, "");
    EXPECT_EQ(CallerInfo.ExitInfoName, "");
    // Both texts come from the reading set at the top of the test: weekday 3 on 2025-01-01 at
    // 9:05:07.
    EXPECT_EQ(CallerInfo.StartDate, "Wed, Jan 1, 2025");
    EXPECT_EQ(CallerInfo.StartTime, "09:05:07");
    EXPECT_EQ(VideoSegment, 0xB800);
    EXPECT_FALSE(SnowCheck);
    EXPECT_EQ(ExplodeDelay, 100);
    EXPECT_EQ(host::ExitProc, &KitExit);
}
