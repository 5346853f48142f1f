#include "host/base/output_queue.h"

#include "host/base/clock.h"
#include "host/base/exit_chain.h"
#include "host/base/signals.h"
#include "host/base/waiting.h"

#include <algorithm>
#include <cstring>

namespace host::detail {

namespace {

// While output cannot drain, a wait still ends this often to look again.
constexpr int DrainWaitMs = 60000;

// The hook runs once at a time: a wait inside it (the watch's last pause)
// does not run it again.
bool inHook = false;

} // namespace

std::size_t OutputQueue::Append(std::string_view bytes) {
    std::size_t n = std::min(bytes.size(), room());
    if (n > 0) {
        std::memcpy(Reserve(n), bytes.data(), n);
        Commit(n);
    }
    return n;
}

char* OutputQueue::Reserve(std::size_t n) {
    if (bytes_.size() - to_ < n) {
        // What the device left moves to the front to make the room.
        std::memmove(bytes_.data(), bytes_.data() + from_, size());
        to_ -= from_;
        from_ = 0;
    }
    return bytes_.data() + to_;
}

void OutputQueue::Clear() {
    from_ = to_ = 0;
    refused_ = false;
}

OutputQueue::Outcome OutputQueue::WriteOut() {
    while (!empty()) {
        long n = WriteNow(device_, bytes_.data() + from_, size());
        if (n < 0) {
            Clear();
            return Outcome::Failed;
        }
        if (n == 0) {
            break;
        }
        from_ += static_cast<std::size_t>(n);
        takenAtMs_ = SteadyMs();
        stalledSinceMs_ = -1;
    }
    if (empty()) {
        from_ = to_ = 0;
    }
    refused_ = !empty();
    return refused_ ? Outcome::Left : Outcome::Empty;
}

OutputQueue::Outcome OutputQueue::WriteOutForWait(int& timeoutMs) {
    bool wasRefused = refused_;
    std::size_t held = size();
    Outcome outcome = WriteOut();
    if (wasRefused && size() < held) {
        WaitAtMost(timeoutMs, 0);
    }
    return outcome;
}

void OutputQueue::AwaitRoom() {
    void (*hook)() = RoomWaitHook();
    bool watched = hook != nullptr && !inHook && !Terminating();
    // The watch counts minutes: a wait that keeps it ends at the next one.
    WaitForEvents(0, watched ? MsToNextMinute() : DrainWaitMs);
    if (watched) {
        inHook = true;
        hook();
        inHook = false;
    }
}

bool OutputQueue::AwaitDevice(std::int64_t patienceMs) {
    if (patienceMs < 0) {
        WaitForEvents(0, DrainWaitMs);
        return true;
    }
    std::int64_t now = SteadyMs();
    if (stalledSinceMs_ < 0) {
        stalledSinceMs_ = now;
    }
    std::int64_t left = stalledSinceMs_ + patienceMs - now;
    if (HangupPending() || left <= 0) {
        return false;
    }
    WaitForEvents(0, static_cast<int>(std::min<std::int64_t>(left, DrainWaitMs)));
    return true;
}

OutputQueue::Outcome OutputQueue::Drain(std::int64_t patienceMs) {
    for (;;) {
        if (Outcome outcome = WriteOut(); outcome != Outcome::Left) {
            return outcome;
        }
        if (!AwaitDevice(patienceMs)) {
            Clear();
            return Outcome::GivenUp;
        }
    }
}

} // namespace host::detail
