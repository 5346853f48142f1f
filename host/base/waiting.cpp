#include "host/base/waiting.h"

#include "host/base/signals.h"
#include "host/base/system_wait.h"

#include <cstddef>
#include <cstdlib>

namespace host {

namespace {

constexpr int SlotCount = 3;
// Entries for all sources and a device of a waiter's own.
constexpr int MaxEntries = 16;

const detail::WaitSource* sources[SlotCount] = {nullptr, nullptr, nullptr};
void (*roomWaitHook)() = nullptr;

int EntriesTaken() {
    int n = 2; // the stop signals and one device of a waiter's own
    for (const detail::WaitSource* s : sources) {
        n += s != nullptr ? s->MaxEntries : 0;
    }
    return n;
}

} // namespace

void SetRoomWaitHook(void (*hook)()) {
    roomWaitHook = hook;
}

namespace detail {
void (*RoomWaitHook())() {
    return roomWaitHook;
}

void SetWaitSource(WaitSlot slot, const WaitSource& source) {
    sources[static_cast<std::size_t>(slot)] = &source;
    if (EntriesTaken() > MaxEntries) {
        std::abort(); // a source larger than the wait: a fault of the host itself
    }
}
void JoinTheHost(WaitSlot slot, const WaitSource& source, Release which, void (*release)()) {
    SetWaitSource(slot, source);
    SetRelease(which, release);
}

} // namespace detail

namespace {

// The one wait: every source's entries, the stop signals and, where `own`
// is given, a device of the waiter's own, whose events come back.
unsigned Wait(unsigned what, int timeoutMs, const detail::Device* own, unsigned ownEvents) {
    CheckHangup();
    detail::WaitEntry entries[MaxEntries]{};
    int first[SlotCount] = {};
    int count[SlotCount] = {};
    int n = 0;
    for (int s = 0; s < SlotCount; ++s) {
        first[s] = n;
        if (sources[s] != nullptr) {
            count[s] = sources[s]->Setup(entries + n, what, timeoutMs);
            n += count[s];
        }
    }
    int ownAt = -1;
    if (own != nullptr) {
        entries[n] = detail::WaitEntry{own, ownEvents, 0};
        ownAt = n++;
    }
    if (!detail::SystemWait(entries, n, timeoutMs)) {
        CheckHangup();
        return 0; // interrupted: the caller looks again
    }
    for (int s = 0; s < SlotCount; ++s) {
        if (sources[s] != nullptr) {
            sources[s]->Done(entries + first[s], count[s]);
        }
    }
    CheckHangup();
    return ownAt >= 0 ? entries[ownAt].got : 0;
}

} // namespace

void WaitForEvents(unsigned what, int timeoutMs) {
    (void)Wait(what, timeoutMs, nullptr, 0);
}

namespace detail {
unsigned WaitForDevice(const Device& d, unsigned events, int timeoutMs) {
    return Wait(0, timeoutMs, &d, events);
}
} // namespace detail

} // namespace host
