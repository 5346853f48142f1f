/*
 * Ends the test process when code under test hangs. Both watches start a helper thread in their
 * constructor, and their destructor raises a done flag and joins it, so a test that finishes in
 * time carries on. One thread polls for silence, the other sleeps until its limit, and the version
 * for a forked child uses an alarm signal instead of a thread.
 */
#include "tests/harness/in_vain_watch.h"

#include "tests/harness/caller_harness.h"
#include "tests/harness/child.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace harness {

InVainWatch::InVainWatch(const PipedStdin& keys, const CapturedStdout& local) {
    // Taken on the constructing thread, since inside the lambda the call would give the helper's
    // own id. Both captured objects are used by reference and must outlive the watch.
    int tid = static_cast<int>(syscall(SYS_gettid));
    thread_ = std::thread([this, &keys, &local, tid] { Watch(keys, local, tid); });
}

InVainWatch::~InVainWatch() {
    done_ = true;
    thread_.join();
}

void InVainWatch::Watch(const PipedStdin& keys, const CapturedStdout& local, int tid) {
    using Clock = std::chrono::steady_clock;
    auto quietSince = Clock::now();
    std::size_t written = local.Size();
    while (!done_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::size_t now = local.Size();
        // One sign of life restarts the whole quiet time: a sample that finds new output after
        // 2950 ms of silence buys another 3000 ms.
        if (keys.Unread() > 0 || now != written || ThreadState(tid) != 'S') {
            written = now;
            quietSince = Clock::now();
            continue;
        }
        if (Clock::now() - quietSince < Quiet) {
            continue;
        }
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        std::fprintf(stderr,
                     "%s.%s: the routine has read every key typed and waits for another, quiet "
                     "for %lld ms: given up. Its local copy so far:\n%s\n",
                     test != nullptr ? test->test_suite_name() : "?",
                     test != nullptr ? test->name() : "?", static_cast<long long>(Quiet.count()),
                     Visible(local.Written()).c_str());
        std::fflush(stderr);
        _exit(1);
    }
}

DeadlineWatch::DeadlineWatch(std::chrono::milliseconds limit) {
    thread_ = std::thread([this, limit] {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate is also tested before sleeping, so an end signalled before this thread got
        // here is not missed.
        if (ended_.wait_for(lock, limit, [this] { return done_; })) {
            return;
        }
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        std::fprintf(stderr, "%s.%s: not ended after %lld ms: given up\n",
                     test != nullptr ? test->test_suite_name() : "?",
                     test != nullptr ? test->name() : "?", static_cast<long long>(limit.count()));
        std::fflush(stderr);
        const int self = getpid();
        // Children go first, as they would outlive the _exit below; this process is skipped so
        // that it ends with code 1.
        for (const auto& [pid, state] : ProcessTree(self)) {
            if (pid != self) {
                kill(pid, SIGKILL);
            }
        }
        _exit(1);
    });
}

void EndAfter(std::chrono::seconds limit) {
    struct sigaction sa {};
    // A signal handler may interrupt anything, even an allocation, so it keeps to write and _exit
    // and a fixed text.
    sa.sa_handler = [](int) {
        static const char report[] = "not ended within its time limit: given up\n";
        ssize_t ignored = write(STDERR_FILENO, report, sizeof report - 1);
        (void)ignored;
        _exit(125);
    };
    sigemptyset(&sa.sa_mask);
    sigaction(SIGALRM, &sa, nullptr);
    alarm(static_cast<unsigned>(limit.count()));
}

DeadlineWatch::~DeadlineWatch() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    ended_.notify_one();
    thread_.join();
}

} // namespace harness
