// The door's end: the normal end with its sysop-log line, the exit report
// that runs at every termination, and the texts of the exit reasons.
#pragma once

#include "host/base/exit_chain.h"

#include <cstdint>

extern host::ExitProcedure SavedExitProc;

[[noreturn]] void EndDoor();
void ExitReport();
void ExitReasonText(std::uint8_t code);
