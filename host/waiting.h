// The one place where the program blocks: poll on the line, the local
// keyboard and the signal pipe, so a wait costs no CPU.
#pragma once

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

} // namespace host
