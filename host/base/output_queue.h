// The bytes a writer has handed over and a device has not yet taken: the
// local console's and each line port's. Internal to the host layer.
//
// Writers append whole runs without asking for room; what does not fit is
// the one place where they wait (AwaitRoom). What the queue holds is
// written out without blocking, at every wait and when it is full; the
// end drains it with patience.
#pragma once

#include "host/base/device.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace host::detail {

class OutputQueue {
  public:
    // Holds nothing and takes nothing.
    OutputQueue() = default;
    // Holds its bytes in `storage`, which outlives it; making the queue
    // touches none of them.
    explicit OutputQueue(std::span<char> storage) : bytes_(storage) {}

    // The device the bytes go to, which says how it is written without
    // blocking.
    void Bind(const Device& device) { device_ = device; }
    const Device& device() const { return device_; }

    bool empty() const { return to_ == from_; }
    std::size_t size() const { return to_ - from_; }
    // What more it takes now, before any write-out.
    std::size_t room() const { return bytes_.size() - size(); }
    // The last write-out left bytes the device did not take.
    bool refused() const { return refused_; }
    // When the device last took bytes (SteadyMs); -1: never.
    std::int64_t takenAtMs() const { return takenAtMs_; }
    // The bytes it holds.
    std::string_view held() const { return {bytes_.data() + from_, size()}; }

    // As many of the bytes as there is room for; how many.
    std::size_t Append(std::string_view bytes);
    // `n` bytes (at most room()) at the end to be filled in place; Commit
    // says how many were.
    char* Reserve(std::size_t n);
    void Commit(std::size_t n) { to_ += n; }
    // What it holds goes nowhere.
    void Clear();

    // Empty: all written; Left: bytes the device did not take are left;
    // Failed: a write failed (LastWriteFailure says why) and the queue is
    // cleared;
    // GivenUp: a drain gave up waiting and the queue is cleared.
    enum class Outcome { Empty, Left, Failed, GivenUp };
    // Writes out as far as the device takes it now.
    Outcome WriteOut();
    // The same before a wait, which must not block (`timeoutMs` becomes 0)
    // when the device had refused bytes and takes more now: a writer
    // waiting for room or for the queue to empty looks again.
    Outcome WriteOutForWait(int& timeoutMs);

    // A writer's wait for room, in the one wait: until the device may take
    // more or the next minute begins, then the room-wait hook runs (the
    // door kit's watch), unless the program is ending.
    void AwaitRoom();
    // One wait while the device takes nothing, the stall counted from its
    // first such wait: false, and nothing waited, when it has taken nothing
    // for `patienceMs` (negative: no limit) or a hang-up signal has come.
    bool AwaitDevice(std::int64_t patienceMs);
    // Writes out and waits until the queue is empty or cannot drain: a
    // write failed, or AwaitDevice gave up.
    Outcome Drain(std::int64_t patienceMs);

  private:
    std::span<char> bytes_;
    std::size_t from_ = 0;
    std::size_t to_ = 0;
    Device device_;
    bool refused_ = false;
    std::int64_t takenAtMs_ = -1;
    std::int64_t stalledSinceMs_ = -1;
};

} // namespace host::detail
