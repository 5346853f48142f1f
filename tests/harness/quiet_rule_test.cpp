// The harness's rule for a child that sleeps quietly: one waiting for a byte
// that nobody will write waits in vain and is given up on, one waiting its
// turn at a file lock that another holds is not, for as long as it waits.
#include "tests/harness/child.h"
#include "tests/harness/node.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The ways a program asks for a lock and waits until it has it.
enum class Ask { Flock, PosixLock, OfdLock };

bool Lock(int fd, Ask ask, bool wait) {
    if (ask == Ask::Flock) {
        return flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0;
    }
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    int cmd =
        ask == Ask::PosixLock ? (wait ? F_SETLKW : F_SETLK) : (wait ? F_OFD_SETLKW : F_OFD_SETLK);
    return fcntl(fd, cmd, &range) == 0;
}

struct LockWait {
    const char* what;
    Ask ask;
    int held = -1; // the test's descriptor holding the lock
    harness::Child child{};
    harness::QuietWatch quiet{};
    bool inVain = false;
};

// A child forked from the test has its descriptors, and with them its flock
// and OFD locks: it lets go of them.
void LetGo(const std::vector<LockWait>& waits) {
    for (const LockWait& w : waits) {
        if (w.held >= 0) {
            close(w.held);
        }
    }
}

TEST(QuietRule, AChildAtALockAnotherHoldsIsNotInVainOneWaitingForBytesIs) {
    harness::NodeDir dir;
    std::vector<LockWait> waits;
    waits.push_back({"flock", Ask::Flock});
    waits.push_back({"fcntl F_SETLKW", Ask::PosixLock});
    waits.push_back({"fcntl F_OFD_SETLKW", Ask::OfdLock});
    for (LockWait& w : waits) {
        const std::string file = dir / w.what;
        dir.Write(w.what, "");
        w.held = open(file.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_TRUE(w.held >= 0 && Lock(w.held, w.ask, false)) << w.what;
        // A descriptor of its own: a lock of the test's descriptor would be
        // the child's too.
        w.child = harness::StartBody({}, [&] {
            LetGo(waits);
            int fd = open(file.c_str(), O_RDWR);
            if (fd < 0 || !Lock(fd, w.ask, true)) {
                _exit(1);
            }
        });
        w.quiet.Activity();
    }
    // Started last, so that its quiet time runs out after theirs.
    harness::Child reader = harness::StartBody({}, [&waits] {
        LetGo(waits);
        int never[2];
        char byte = 0;
        if (pipe(never) == 0) {
            (void)read(never[0], &byte, 1);
        }
    });
    harness::QuietWatch readerQuiet;

    bool readerInVain = false;
    for (auto giveUp = Clock::now() + harness::QuietInVain + std::chrono::seconds(12);
         !readerInVain && Clock::now() < giveUp; usleep(20000)) {
        for (LockWait& w : waits) {
            w.inVain = w.inVain || w.quiet.InVain(w.child.Pid());
        }
        readerInVain = readerQuiet.InVain(reader.Pid());
    }
    EXPECT_TRUE(readerInVain) << "a child blocked in a read of a pipe nobody writes";
    for (LockWait& w : waits) {
        SCOPED_TRACE(w.what);
        EXPECT_FALSE(w.inVain || w.quiet.InVain(w.child.Pid()));
        // It was waiting for the lock indeed: it has it once the test lets go.
        close(w.held);
        EXPECT_EQ(w.child.Wait(std::chrono::seconds(10)), harness::Returned);
    }
}

} // namespace
