// For in-process tests of the key road: a remote caller on a socketpair, a
// local keyboard fed through a pipe on standard input, the local copy
// captured from standard output, and a fake clock.
#pragma once

#include "doorkit/caller_info.h"
#include "doorkit/door_output.h"
#include "doorkit/fossil.h"
#include "host/local_keyboard.h"
#include "tests/harness/fake_clock.h"
#include "tests/host/line_test_support.h"

#include <gtest/gtest.h>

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

// The remote caller on COM1, the door's records at their start values.
class RemoteCall : public ::testing::Test {
  protected:
    linetest::SocketLine line;
    harness::FakeClock clock;
    void SetUp() override {
        LocalKeysFd();
        DoorState = DoorStateRecord{};
        CallerInfo = CallerInfoRecord{};
        CallerInfo.LocalMode = false;
        CallerInfo.TimeLeft = 60;
        clock.StandAt(9, 5);
        ASSERT_TRUE(FossilCheck());
        DoorState.LastMinute = 9 * 60 + 5; // the first check has been made
        // Stray keys of an earlier test in this process are gone.
        while (host::LocalKeyAvailable()) {
            host::LocalReadKey();
        }
    }
    void TearDown() override {
        clock.Remove();
        DoorState = DoorStateRecord{};
        CallerInfo = CallerInfoRecord{};
    }
};

} // namespace keytest
