/*
 * Polls for a hang-up; the Terminating test keeps an exit under way from halting again.
 */
#include "host/base/signals.h"

#include "host/base/exit_chain.h"

namespace host {

void CheckHangup() {
    if (HangupPending() && !Terminating()) {
        Halt(1);
    }
}

} // namespace host
