// The one place where the program blocks: poll on the line, the local
// keyboard and the signal pipe, so a wait costs no CPU.
#pragma once

struct pollfd;

namespace host {

enum WaitFlags : unsigned {
    WaitLine = 1,     // the line has a byte (or hung up)
    WaitKeyboard = 2, // the local keyboard has a key
};

// Blocks until one of the events in `what` may have happened, a hang-up
// signal came (which ends the program as a lost carrier) or `timeoutMs`
// passed (-1: no limit). Output queued for the line drains meanwhile.
// It may return early; callers check their condition and wait again.
void WaitForEvents(unsigned what, int timeoutMs);

namespace detail {

// A part of the host that the poll watches, from its first use on: it
// fills up to MaxEntries entries for its descriptors and the events in
// `what` (setting `readyNow` when something already waits and the wait
// must not block), and takes what the poll found.
struct WaitSource {
    int MaxEntries;
    int (*Setup)(pollfd* fds, unsigned what, bool& readyNow);
    void (*Done)(const pollfd* fds, int count);
};

// The line's entries come first, then the keyboard's, then the signal pipe.
enum class WaitSlot { Line, Keyboard };
void SetWaitSource(WaitSlot slot, const WaitSource& source);

} // namespace detail

} // namespace host
