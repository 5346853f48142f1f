// The door's exit codes. A run-time error ends the process with the DOS
// error number instead.
#pragma once

#include <cstdint>

enum class ExitCode : std::uint8_t {
    ExitNormal = 0,
    ExitCarrierLost = 1,
    ExitTimeLimit = 2,
    ExitInactivity = 3,
    ExitNoExitInfo = 4,
    ExitNoDorInfo = 5,
    ExitDirError = 6,
    ExitNoConfig = 7,
};

// Ends the process with the code: the exit report and the I/O layer's exit
// procedure run first.
[[noreturn]] void EndWith(ExitCode code);
