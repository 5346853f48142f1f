// Termination and the chain of exit procedures.
//
// The process keeps one current exit procedure. On termination it takes the
// current one, clears it and calls it, and repeats while one is set; a
// procedure hands over by making its predecessor current again. Each can read
// the exit code and, after a run-time error, the error's location.
#pragma once

#include <cstdint>
#include <source_location>
#include <string_view>

namespace host {

using ExitProcedure = void (*)();

// The current exit procedure (none when null).
extern ExitProcedure ExitProc;

// Where a run-time error occurred: the failing operation (printed as
// "Segment") and the source line of its call site (printed as "Offset").
struct ErrorLocation {
    std::uint16_t Segment = 0;
    std::uint16_t Offset = 0;
};

// The failing operation of a run-time error, stable across builds.
enum class RunOp : std::uint16_t {
    Open = 1,
    Create = 2,
    Read = 3,
    Write = 4,
    Close = 5,
    Append = 6,
    Rename = 7,
    Delete = 8,
    MakeDir = 9,
    ChangeDir = 10,
    Flush = 11,
    Console = 12,
    Seek = 13,
    Stat = 14,
};

int ExitCode();
bool ErrorAddrSet();
ErrorLocation ErrorAddr();
void ClearErrorAddr();

// End the process with an exit code: every exit procedure runs, then the
// process ends with the code as its status. Called inside an exit procedure
// it ends that procedure and the chain goes on with what is current.
[[noreturn]] void Halt(int code);

// A run-time error: ends the process like Halt with the DOS error number as
// exit code and the error location set. `detail` (a file name, say) goes
// into the platform's own one-line report on standard error, printed only
// when no exit procedure cleared the location.
[[noreturn]] void RunError(int dosError, RunOp op, std::string_view detail = {},
                           std::source_location where = std::source_location::current());

// True while the exit chain runs.
bool Terminating();

// After the exit procedures the host releases what it holds: the releases
// that its parts set when they were first used run, in this order: the
// line (its output drained, its terminal modes back), the local keyboard
// (its raw mode back), the local console (its colours back). Safe to call
// more than once.
void FinishHost();

namespace detail {
enum class Release { Line, Keyboard, Console };
void SetRelease(Release which, void (*release)());
} // namespace detail

} // namespace host
