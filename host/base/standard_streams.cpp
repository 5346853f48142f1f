#include "host/base/standard_streams.h"

#include "host/base/write_all.h"

#include <unistd.h>

namespace host {

namespace {
bool callers = false;
}

void GiveStandardStreamsToCaller() {
    callers = true;
}

bool StandardStreamsAreCallers() {
    return callers;
}

bool WriteStandardOutput(std::string_view text) {
    return detail::WriteAll(STDOUT_FILENO, text) == 0;
}

} // namespace host
