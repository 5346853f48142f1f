// What the stop signals leave for the rest of the POSIX platform. Internal
// to it.
#pragma once

namespace host::detail {

// The read end of the pipe a hang-up signal writes to, for the wait's poll;
// -1 before InstallSignals.
int SignalPipeFd();
// The signal ends the program through the exit chain (InstallSignals has
// taken it), not by its own fatal course.
bool EndsThroughTheChain(int sig);

} // namespace host::detail
