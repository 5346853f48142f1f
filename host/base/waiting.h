// The one place where the program blocks: one wait on the line, the local
// keyboard, the console and the stop signals (host/base/system_wait), so a
// wait costs no CPU.
#pragma once

#include "host/base/device.h"
#include "host/base/exit_chain.h"

namespace host {

enum WaitFlags : unsigned {
    WaitLine = 1,     // the line has a byte (or hung up)
    WaitKeyboard = 2, // the local keyboard has a key
};

// Blocks until one of the events in `what` may have happened, a hang-up
// signal came (which ends the program as a lost carrier) or `timeoutMs`
// passed (-1: no limit). Before it blocks, everything handed to the line
// and the local console is written as far as they take it; the rest
// drains meanwhile, and each output that takes more ends the wait, as
// does a hang-up of the line. It may return early; callers check their
// condition and wait again.
void WaitForEvents(unsigned what, int timeoutMs);

// Runs after every wait that a writer makes for room in the line's or the
// local console's queue, unless the program is ending: the door kit's
// watch, so that a caller or a console that stops reading cannot hold the
// door past its time, and a lost carrier still ends it. Such a wait ends at
// the next minute at the latest. Null: none.
void SetRoomWaitHook(void (*hook)());

namespace detail {

// A part of the host that the wait watches, from its first use on: it
// fills up to MaxEntries entries for its devices and the events it waits
// for in `what`, may shorten the wait (to 0 when something already waits,
// or to a deadline of its own), and takes what the wait found.
struct WaitEntry;
struct WaitSource {
    int MaxEntries;
    int (*Setup)(WaitEntry* entries, unsigned what, int& timeoutMs);
    void (*Done)(const WaitEntry* entries, int count);
};

// Shortens a wait of `timeoutMs` (-1: no limit) to at most `ms`.
inline void WaitAtMost(int& timeoutMs, int ms) {
    if (timeoutMs < 0 || ms < timeoutMs) {
        timeoutMs = ms < 0 ? 0 : ms;
    }
}

// The hook SetRoomWaitHook set.
void (*RoomWaitHook())();

// Waits as WaitForEvents(0, timeoutMs) does, with a device of the waiter's
// own watched for `events` besides (a connection being made, a file that
// takes nothing now; 0: its hang-up alone): the events it had
// (host/base/device), 0 when none came. Like every wait it ends the program
// at a hang-up signal unless it is ending.
unsigned WaitForDevice(const Device& d, unsigned events, int timeoutMs);

// The line's entries come first, then the keyboard's, the console's, and
// the waiter's own device.
enum class WaitSlot { Line, Keyboard, Console };
void SetWaitSource(WaitSlot slot, const WaitSource& source);

// A part of the host that the waits watch and the end releases joins both
// at its first use (joining again changes nothing).
void JoinTheHost(WaitSlot slot, const WaitSource& source, Release which, void (*release)());

} // namespace detail

} // namespace host
