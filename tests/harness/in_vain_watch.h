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

} // namespace harness
