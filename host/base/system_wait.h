// The one call that blocks. Internal to the host layer: host/base/waiting
// gathers what its sources wait for and calls it.
//
// What a platform provides (host/base/<platform>/system_wait.cpp): a wait
// on up to a few devices for the events each asks (host/base/device), the
// stop event that the stop signals set (host/base/signals) and a time-out;
// it costs no CPU while it waits, and tells for each device what it found.
#pragma once

#include "host/base/device.h"

namespace host::detail {

// A device a wait watches: the events it asks (EventIn, EventOut,
// EventHangup; 0 watches for a hang-up alone, which every device reports
// unasked) and those the wait found.
struct WaitEntry {
    const Device* device = nullptr;
    unsigned want = 0;
    unsigned got = 0;
};

// Blocks until an entry has one of its events, the stop event is set or
// `timeoutMs` passed (-1: no limit); the stop event is taken (it is a
// signal's, told by host::HangupPending). Fills each entry's `got`. False
// when the wait was interrupted before anything was found.
bool SystemWait(WaitEntry* entries, int count, int timeoutMs);

} // namespace host::detail
