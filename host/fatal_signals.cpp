/*
 * Installs one handler for the fatal signals and hands the former actions back to the caller.
 */
#include "host/fatal_signals.h"

namespace host::detail {

void CatchFatalSignals(void (*handler)(int), struct sigaction (&former)[FatalSignalCount]) {
    for (std::size_t i = 0; i < FatalSignalCount; ++i) {
        // Reading the old action first means an ignored signal is never caught, even briefly.
        sigaction(FatalSignals[i], nullptr, &former[i]);
        if (former[i].sa_handler == SIG_IGN) {
            continue; // the host has it ignored: it stays so
        }
        struct sigaction sa {};
        sa.sa_handler = handler;
        sigemptyset(&sa.sa_mask);
        sigaction(FatalSignals[i], &sa, nullptr);
    }
}

} // namespace host::detail
