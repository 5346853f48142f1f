// The start of the host layer: the standard descriptors, the signals, the
// local keyboard's raw mode. Its end is the exit chain's (host/exit_chain).
#pragma once

namespace host {

// Once, before anything else of the program runs. `stdioForCaller`: the
// door's line is bound to stdio, so standard input and output are the
// caller's (host/standard_streams).
void StartHost(bool stdioForCaller);

} // namespace host
