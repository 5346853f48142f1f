/*
 * Ends the process by passing an ExitCode's number to host::Halt.
 */
#include "doorkit/exit_codes.h"

#include "host/base/exit_chain.h"

void EndWith(ExitCode code) {
    host::Halt(static_cast<int>(code));
}
