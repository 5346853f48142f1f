// The time-limit and inactivity watch against the real door, its clock
// driven from outside by libfaketime at sixty times the real rate: five
// minutes of idling pass in about five seconds, with the door's waits (poll
// time-outs to the next minute) scaled the same way.
#include "tests/e2e/line_menu.h"
#include "tests/harness/caller_harness.h"
#include "tests/harness/fake_clock.h"

#include <gtest/gtest.h>

#include <string>

using harness::LineKind;
using harness::Program;
using harness::StartOptions;
using harness::Visible;
using namespace linee2e;

namespace {

const std::map<std::string, std::string> SpedClock = harness::SpedClock("2024-12-21 09:05:00", 60);

// The door started at 09:05:00 on a fake clock that runs 60 times too fast.
StartOptions Sped(const harness::Node& node, LineKind kind) {
    StartOptions opts = node.Options(kind);
    opts.env.insert(SpedClock.begin(), SpedClock.end());
    return opts;
}

class LineWatchE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        if (SpedClock.empty()) {
            GTEST_SKIP() << "libfaketime is not installed (Debian package faketime)";
        }
    }
};

} // namespace

TEST_F(LineWatchE2E, ADropTimeOfOneMinuteEndsAtTheFirstCheckWithTwo) {
    harness::Node node = LineNode("COM1", "1");
    Program door(Sped(node, LineKind::Fd));
    EXPECT_EQ(door.Wait(), 2);
    // The first output is where the check is made: nothing reaches the line.
    EXPECT_EQ(door.LineBytes(), "") << Visible(door.LineBytes());
    EXPECT_EQ(door.LocalBytes(), e2e::HaltReport(2, "Time Limit Exceeded") + ReleaseLine)
        << Visible(door.LocalBytes());
}

TEST_F(LineWatchE2E, AnIdleCallerHearsOneBellThenThreeAndTheDoorEndsWithThree) {
    harness::Node node = LineNode();
    Program door(Sped(node, LineKind::Fd));
    const std::string menu = MenuOnLine();
    ASSERT_TRUE(door.AwaitLine(menu)) << Visible(door.LineBytes());
    // 09:06, 09:07 and 09:08 pass in silence; 09:09 warns.
    ASSERT_TRUE(door.AwaitLine(menu + "\a", std::chrono::seconds(30))) << Visible(door.LineBytes());
    EXPECT_EQ(door.LineBytes(), menu + "\a");
    EXPECT_EQ(door.Wait(std::chrono::seconds(30)), 3);
    EXPECT_EQ(door.LineBytes(), menu + "\a\a\a\a") << Visible(door.LineBytes());
    // The bells sound at the caller's end only.
    EXPECT_EQ(door.LocalBytes(), menu + e2e::HaltReport(3, "User inactivity timeout") + ReleaseLine)
        << Visible(door.LocalBytes());
}

TEST_F(LineWatchE2E, AKeyStartsTheIdleCountdownAfresh) {
    harness::Node node = LineNode();
    Program door(Sped(node, LineKind::Telnet));
    const std::string menu = MenuOnLine();
    ASSERT_TRUE(door.AwaitLine(harness::telnet::Escape(menu))) << Visible(door.LineBytes());
    // After the warning a key the menu ignores ends that key wait; the next
    // one counts five minute changes again.
    ASSERT_TRUE(door.AwaitLine(menu + "\a", std::chrono::seconds(30)));
    door.SendLine("x");
    EXPECT_EQ(door.Wait(std::chrono::seconds(30)), 3);
    EXPECT_EQ(harness::telnet::Data(door.LineBytes()), menu + "\a\a\a\a\a")
        << Visible(door.LineBytes());
}
