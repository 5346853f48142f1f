// For in-process tests of the key road: a remote caller on a socketpair, a
// local keyboard fed through a pipe on standard input, and a fake clock.
#pragma once

#include "doorkit/caller_info.h"
#include "doorkit/door_io.h"
#include "doorkit/fossil.h"
#include "doorkit/kit_start.h"
#include "tests/harness/fake_clock.h"
#include "tests/harness/in_vain_watch.h"
#include "tests/harness/socket_line.h"
#include "tests/harness/std_capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace keytest {

// The remote caller on COM1, the sysop's keys on a pipe, the door's records
// at their start values; the test bounded by its time limit.
class RemoteCall : public ::testing::Test {
  protected:
    // How long a test of the fixture may take, far more than any takes (0:
    // unbounded here, for a death test that bounds its child itself).
    virtual std::chrono::milliseconds TimeLimit() const { return std::chrono::seconds(5); }
    harness::SocketLine line;
    harness::PipedStdin keys;
    harness::FakeClock clock;
    void TypeLocal(std::string_view bytes) { keys.Type(bytes); }
    void SetUp() override {
        if (TimeLimit().count() > 0) {
            deadline_.emplace(TimeLimit());
        }
        KitStartValues();
        CallerInfo.LocalMode = false;
        CallerInfo.TimeLeft = 60;
        clock.StandAt(9, 5);
        ASSERT_TRUE(FossilCheck());
        DoorState.LastMinute = 9 * 60 + 5; // the first check has been made
    }
    void TearDown() override {
        clock.Remove();
        KitStartValues();
        deadline_.reset();
    }

  private:
    std::optional<harness::DeadlineWatch> deadline_;
};

} // namespace keytest
