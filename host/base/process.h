// The process and its standard handles. Internal to the host layer.
//
// What a platform provides (host/base/<platform>/process.cpp): the handles
// of standard input, output and error, a line written to standard error
// that is never waited for, and the end of the process with its exit code
// (nothing of the C library's exit runs). The program's own file is
// host/base/program_file's, the stop signals host/base/signals'.
#pragma once

#include "host/base/device.h"

#include <string_view>

namespace host::detail {

enum class StandardStream : std::uint8_t { Input, Output, Error };

Handle StandardHandle(StandardStream which);

// One write to standard error, whatever it takes of the bytes.
void WriteToStandardError(std::string_view bytes);

// Ends the process at once with `code` (its low byte) as its status.
[[noreturn]] void EndProcess(int code);

} // namespace host::detail
