// The door's end: the normal end with its sysop-log line, the exit report
// that runs at every termination, and the texts of the exit reasons.
#pragma once

#include "host/base/exit_chain.h"

#include <cstdint>

extern host::ExitProcedure SavedExitProc;

[[noreturn]] void EndDoor();
// Remembers the current exit procedure as SavedExitProc and puts
// ExitReport in front of it; the main block does this once, first thing.
void InstallExitReport();
// The report on the local console at every termination; it hands the
// chain on to SavedExitProc.
void ExitReport();
void ExitReasonText(std::uint8_t code);
