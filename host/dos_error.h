// DOS error numbers, as exit codes of run-time errors.
#pragma once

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
    DosReadPastEnd = 100,
    DosDiskWriteError = 101,
    DosFileNotOpen = 103,
    DosNotOpenForInput = 104,
    DosNotOpenForOutput = 105,
};

// The DOS error number for errno after a failed call on `hostPath`.
// ENOENT is 2 when the file's directory exists and 3 when it does not.
int DosErrorFromErrno(int err, const char* hostPath = nullptr);

} // namespace host
