/*
 * Holds one flag, false until set and never reset, telling whose the streams are.
 */
#include "host/base/standard_streams.h"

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

} // namespace host
