#include "doorkit/exit_codes.h"

#include "doorkit/host/exit_chain.h"

void EndWith(ExitCode code) {
    host::Halt(static_cast<int>(code));
}
