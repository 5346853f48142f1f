// DOS error numbers, as exit codes of run-time errors.
#pragma once

#include "host/base/exit_chain.h"

#include <source_location>
#include <string>
#include <string_view>

namespace host {

enum DosError : int {
    DosOk = 0,
    DosFileNotFound = 2,
    DosPathNotFound = 3,
    DosTooManyOpenFiles = 4,
    DosAccessDenied = 5,
    DosInvalidHandle = 6,
    DosInvalidDrive = 15,
    DosNoMoreFiles = 18,
    DosFileExists = 80,
    DosReadPastEnd = 100,
    DosDiskWriteError = 101,
    DosFileNotOpen = 103,
    DosNotOpenForInput = 104,
    DosNotOpenForOutput = 105,
};

// Plain words for a DOS error number ("path not found"); too many open
// files names the descriptor limit the host set.
std::string DosErrorText(int dosError);

// Operations of the host's DOS services return a DOS error number (0 for
// success), as DOS calls tested by the caller do; this turns a failure
// into a run-time error, for the calls that are not tested.
void Check(int dosError, RunOp op, std::string_view name,
           std::source_location where = std::source_location::current());

} // namespace host
