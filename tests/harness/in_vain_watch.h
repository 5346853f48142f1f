// For a routine of the door run in the test process on keys typed ahead
// into a pipe (std_capture.h): when it has read every key and sleeps
// without writing a byte for a few seconds, it waits for a key that will
// not come. The watch then ends the test process at once with a report, so
// that a fault that leaves the routine at a prompt fails in seconds rather
// than at the test's time limit. The routine's own quiet waits are shorter
// (a delay is a second at most).
#pragma once

#include "tests/harness/std_capture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace harness {

class InVainWatch {
  public:
    // Watches the calling thread while the watch lives.
    InVainWatch(const PipedStdin& keys, const CapturedStdout& local);
    ~InVainWatch();
    InVainWatch(const InVainWatch&) = delete;
    InVainWatch& operator=(const InVainWatch&) = delete;

    static constexpr std::chrono::milliseconds Quiet{3000};

  private:
    void Watch(const PipedStdin& keys, const CapturedStdout& local, int tid);

    std::atomic<bool> done_{false};
    std::thread thread_;
};

// A bound on a test that runs the door's routines in this process (and in
// children it forks, as a death test does): when the test has not ended
// `limit` after the watch began, whatever it started is killed and the
// test process ends with a report, so that a fault that spins or waits for
// ever fails then rather than at the test's time limit.
class DeadlineWatch {
  public:
    explicit DeadlineWatch(std::chrono::milliseconds limit);
    ~DeadlineWatch();
    DeadlineWatch(const DeadlineWatch&) = delete;
    DeadlineWatch& operator=(const DeadlineWatch&) = delete;

  private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread thread_;
};

// The same bound inside a death test's child, which no watch of the test
// process sees: once it has run `limit` it ends with exit code 125 and a
// report on standard error.
void EndAfter(std::chrono::seconds limit);

} // namespace harness
