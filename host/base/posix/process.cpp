#include "host/base/process.h"

#include <unistd.h>

namespace host::detail {

Handle StandardHandle(StandardStream which) {
    switch (which) {
    case StandardStream::Input: return STDIN_FILENO;
    case StandardStream::Output: return STDOUT_FILENO;
    case StandardStream::Error: return STDERR_FILENO;
    }
    return NoHandle;
}

void WriteToStandardError(std::string_view bytes) {
    ssize_t ignored = write(STDERR_FILENO, bytes.data(), bytes.size());
    (void)ignored;
}

void EndProcess(int code) {
    _exit(code & 0xFF);
}

} // namespace host::detail
