// Keys from both sides and the watch over carrier, time limit and
// inactivity, in process with a fake clock and a socketpair line.
#include "doorkit/door_keys.h"
#include "doorkit/door_output.h"
#include "host/base/testing.h"
#include "host/base/waiting.h"
#include "tests/doorkit/key_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using harness::FakeClock;

namespace {

class Watch : public keytest::RemoteCall {};

TEST_F(Watch, TheFirstCheckAfterStartCostsAMinuteUnlessItIsMidnight) {
    struct Case {
        int hour, minute;
        int timeLeft;
    } cases[] = {{9, 5, 59}, {0, 1, 59}, {23, 59, 59}, {0, 0, 60}};
    for (const Case& c : cases) {
        DoorState.LastMinute = 0; // as the start-up leaves it
        CallerInfo.TimeLeft = 60;
        FakeClock::StandAt(c.hour, c.minute);
        CheckWatch();
        EXPECT_EQ(CallerInfo.TimeLeft, c.timeLeft) << c.hour << ":" << c.minute;
        EXPECT_EQ(DoorState.LastMinute, c.hour * 60 + c.minute);
        CheckWatch(); // the same minute again costs nothing
        EXPECT_EQ(CallerInfo.TimeLeft, c.timeLeft);
    }
}

TEST_F(Watch, AnyMinuteDifferenceCountsAsOne) {
    FakeClock::StandAt(9, 9); // four minutes on
    CheckWatch();
    EXPECT_EQ(CallerInfo.TimeLeft, 59);
    FakeClock::StandAt(0, 0); // past midnight
    CheckWatch();
    EXPECT_EQ(CallerInfo.TimeLeft, 58);
    FakeClock::StandAt(9, 8); // backwards
    CheckWatch();
    EXPECT_EQ(CallerInfo.TimeLeft, 57);
}

TEST_F(Watch, InLocalModeNothingIsChecked) {
    CallerInfo.LocalMode = true;
    line.HangUp();
    FakeClock::StandAt(10, 0);
    CheckWatch();
    EXPECT_EQ(CallerInfo.TimeLeft, 60);
    EXPECT_EQ(FakeClock::Reads(), 0);
}

TEST_F(Watch, ALostCarrierEndsWithOneBeforeTheClockIsRead) {
    line.HangUp();
    host::WaitForEvents(0, 1000); // where the door sees the hang-up
    EXPECT_EXIT(
        {
            CallerInfo.TimeLeft = 1; // the time limit would end it with 2
            host::SetClockSource([]() -> host::ClockReading { _exit(9); });
            CheckWatch();
        },
        ::testing::ExitedWithCode(1), "");
}

// Output gathered in a burst is watched once, before it: a minute change
// counts there, and a hang-up ends the door before any of it goes.
TEST_F(Watch, RunsOnceAsABurstOfOutputBegins) {
    FakeClock::StandAt(9, 6);
    {
        OutputBurst burst;
        EXPECT_EQ(CallerInfo.TimeLeft, 59);
        burst.Write(ColorAttr{}, "x");
        burst.Send();
    }
    line.HangUp();
    host::WaitForEvents(0, 1000); // where the door sees the hang-up
    EXPECT_EXIT(
        {
            OutputBurst burst;
            _exit(9);
        },
        ::testing::ExitedWithCode(1), "");
}

// Marks on standard error that a death test's body got this far, so that
// an end that comes too early, with the right code, still fails.
void Reached(const char* mark) {
    if (write(STDERR_FILENO, mark, strlen(mark)) < 0) {
        _exit(8);
    }
}

TEST_F(Watch, TheLastMinuteEndsWithTwo) {
    // One minute left goes on; none left ends.
    EXPECT_EXIT(
        {
            CallerInfo.TimeLeft = 2;
            FakeClock::StandAt(9, 6);
            CheckWatch();
            if (CallerInfo.TimeLeft != 1) {
                _exit(9);
            }
            Reached("[one minute left]");
            FakeClock::StandAt(9, 7);
            CheckWatch();
        },
        ::testing::ExitedWithCode(2), "\\[one minute left\\]");
    // A drop file granting one minute or less ends at the first check.
    for (std::int16_t left : {1, 0, -5}) {
        EXPECT_EXIT(
            {
                DoorState.LastMinute = 0;
                CallerInfo.TimeLeft = left;
                CheckWatch();
            },
            ::testing::ExitedWithCode(2), "");
    }
}

TEST_F(Watch, TheIdleCountdownRingsOnceThenThriceAndEndsWithThree) {
    DoorState.KeyWaiting = true;
    DoorState.IdleCount = 5;
    EXPECT_EXIT(
        {
            for (int m = 6; m <= 8; ++m) {
                FakeClock::StandAt(9, m);
                CheckWatch();
            }
            if (DoorState.IdleCount != 2 || !OutputEmpty()) {
                _exit(9);
            }
            FakeClock::StandAt(9, 9);
            CheckWatch(); // the warning
            harness::WriteOut();
            if (!OutputEmpty() || line.Take() != "\a" || DoorState.IdleCount != 1) {
                _exit(9);
            }
            Reached("[warned]");
            FakeClock::StandAt(9, 10);
            CheckWatch(); // the end
        },
        ::testing::ExitedWithCode(3), "\\[warned\\]");
    EXPECT_EQ(line.Take(), "\a\a\a");
}

TEST_F(Watch, NoCountdownOutsideAKeyWait) {
    for (int m = 6; m <= 15; ++m) {
        FakeClock::StandAt(9, m);
        CheckWatch();
    }
    EXPECT_EQ(CallerInfo.TimeLeft, 50);
    EXPECT_EQ(DoorState.IdleCount, 5);
    EXPECT_EQ(line.Take(100), "");
}

// A caller that takes nothing holds the sending in its wait for room, with
// OUTBUFF set or not; the watch runs there and ends the door as designed:
// a dropped carrier with 1, the end of the time with 2, an idle countdown
// with 3 (its bells never wait for the room).
struct StuckCase {
    const char* name;
    bool buffered;
    int code;
    // Far more than the end takes: the time limit's and the idle
    // countdown's minutes pass on the fake clock, their bells and pauses on
    // the real one.
    int limitSeconds;
};

void PrintTo(const StuckCase& c, std::ostream* os) {
    *os << c.name;
}

class WatchWhileStuck : public keytest::RemoteCall, public testing::WithParamInterface<StuckCase> {
  protected:
    // The child of the death test is bounded instead.
    std::chrono::milliseconds TimeLimit() const override { return {}; }
};

TEST_P(WatchWhileStuck, AWaitForOutputRoomKeepsTheWatch) {
    const StuckCase& c = GetParam();
    harness::SocketLine stuck;
    int small = 4096;
    setsockopt(stuck.DoorEnd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ASSERT_TRUE(FossilCheck());
    DoorState.OutBuffered = c.buffered;
    EXPECT_EXIT(
        {
            harness::EndAfter(std::chrono::seconds(c.limitSeconds));
            if (c.code == 1) {
                std::thread caller([&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    shutdown(stuck.Peer(), SHUT_RDWR);
                });
                caller.detach();
            } else {
                CallerInfo.TimeLeft = c.code == 2 ? 3 : 60;
                DoorState.KeyWaiting = c.code == 3;
                FakeClock::Run(9, 5, 100);
            }
            for (;;) {
                DoorSendChar('x');
            }
        },
        ::testing::ExitedWithCode(c.code), "")
        << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Ends, WatchWhileStuck,
    testing::Values(StuckCase{"Carrier", false, 1, 5}, StuckCase{"CarrierOutbuffOn", true, 1, 5},
                    StuckCase{"Time", false, 2, 15}, StuckCase{"TimeOutbuffOn", true, 2, 15},
                    StuckCase{"Idle", false, 3, 20}),
    [](const testing::TestParamInfo<StuckCase>& info) { return std::string(info.param.name); });

class Keys : public keytest::RemoteCall {
  protected:
    // An "a" that has come on the line and a "b" the sysop has typed.
    void BothKeysWaiting() {
        line.Send("a");
        TypeLocal("b");
        while (!RemoteKeyReady()) {
            host::WaitForEvents(host::WaitLine, 1000);
        }
    }
};

TEST_F(Keys, ALineByteIsReturnedAsItCame) {
    line.Send("a\xff\x01");
    EXPECT_EQ(DoorGetKey(), 'a');
    EXPECT_FALSE(DoorState.ExtendedKey);
    EXPECT_TRUE(DoorState.KeyWaiting); // left set: the countdown runs on
    EXPECT_EQ(DoorGetKey(), 0xff);
    EXPECT_EQ(DoorGetKey(), 0x01);
    EXPECT_EQ(line.Take(100), ""); // no echo
}

TEST_F(Keys, ALineZeroStartsAnExtendedPair) {
    line.Send(std::string("\0;x", 3));
    EXPECT_EQ(DoorGetKey(), 59);
    EXPECT_TRUE(DoorState.ExtendedKey);
    EXPECT_EQ(DoorGetKey(), 'x');
    EXPECT_FALSE(DoorState.ExtendedKey);
}

TEST_F(Keys, TheSecondHalfOfAPairMayComeLater) {
    line.Send(std::string("\0", 1));
    std::thread caller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        line.Send("H");
    });
    EXPECT_EQ(DoorGetKey(), 72);
    EXPECT_TRUE(DoorState.ExtendedKey);
    caller.join();
}

TEST_F(Keys, AZeroSecondCodeWaitsOnWithTheFlagKept) {
    line.Send(std::string("\0\0k", 3));
    EXPECT_EQ(DoorGetKey(), 'k');
    EXPECT_TRUE(DoorState.ExtendedKey);
}

TEST_F(Keys, TheSysopsKeyWinsOverAWaitingLineByte) {
    BothKeysWaiting();
    EXPECT_EQ(DoorGetKey(), 'b');
    EXPECT_EQ(DoorGetKey(), 'a');
}

TEST_F(Keys, ALocalExtendedKeyGivesItsScanCode) {
    TypeLocal(std::string("\0H", 2));
    EXPECT_EQ(DoorGetKey(), 72); // cursor up; 'H' to a caller ignoring the flag
    EXPECT_TRUE(DoorState.ExtendedKey);
}

TEST_F(Keys, InLocalModeOnlyTheKeyboardIsRead) {
    CallerInfo.LocalMode = true;
    line.Send("z");
    std::thread sysop([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        TypeLocal("k");
    });
    // The waiting line byte ends the wait, then the local read waits on.
    EXPECT_EQ(DoorGetKey(), 'k');
    sysop.join();
    EXPECT_TRUE(RemoteKeyReady()); // left unread
    EXPECT_EQ(CallerInfo.TimeLeft, 60);
}

TEST_F(Keys, EachKeyWaitStartsTheCountdownAfresh) {
    DoorState.IdleCount = 2;
    DoorState.KeyWaiting = true;
    line.Send("a");
    EXPECT_EQ(DoorGetKey(), 'a');
    EXPECT_EQ(DoorState.IdleCount, 5);
    // Between key waits the countdown keeps running.
    FakeClock::StandAt(9, 6);
    CheckWatch();
    EXPECT_EQ(DoorState.IdleCount, 4);
}

TEST_F(Keys, ReadAnyKeyTakesTheLineFirstAndClearsTheWaitAfterWaiting) {
    BothKeysWaiting();
    EXPECT_EQ(ReadAnyKey(), 'a');
    EXPECT_EQ(ReadAnyKey(), 'b');
    DoorState.KeyWaiting = true;
    std::thread caller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        line.Send("c");
    });
    EXPECT_EQ(ReadAnyKey(), 'c');
    EXPECT_FALSE(DoorState.KeyWaiting);
    caller.join();
}

// The door's ends, in a death test's child: no watch thread runs beside
// the fork (a fork with threads may leave the child a lock that nobody
// holds any more); the child bounds itself.
class KeysDeathTest : public Keys {
  protected:
    std::chrono::milliseconds TimeLimit() const override { return {}; }
};

TEST_F(KeysDeathTest, AnIdleCallerHearsOneBellThenThreeAndTheDoorEndsWithThree) {
    EXPECT_EXIT(
        {
            harness::EndAfter(std::chrono::seconds(5));
            FakeClock::Run(9, 5, 100); // a minute every 100 ms
            DoorGetKey();
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(line.Take(), "\a\a\a\a");
}

TEST_F(KeysDeathTest, ALostCarrierEndsTheKeyWaitWithOne) {
    EXPECT_EXIT(
        {
            harness::EndAfter(std::chrono::seconds(5));
            // shutdown reaches the socket itself, which the test's own
            // process holds open too.
            std::thread caller([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                shutdown(line.Peer(), SHUT_RDWR);
            });
            caller.detach();
            DoorGetKey();
        },
        ::testing::ExitedWithCode(1), "");
}

} // namespace
