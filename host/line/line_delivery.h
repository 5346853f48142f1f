// The last bytes of a run delivered before a port lets go of its line.
// Internal to the host layer.
#pragma once

#include "host/line/line_port.h"

namespace host::detail {

// How long a pseudo-terminal is held after the door's last byte.
constexpr int PtyLingerMs = 500;

// Once the port's queue has gone to the kernel: a terminal line is drained;
// a pseudo-terminal, which cannot tell whether its master has read, is held
// until PtyLingerMs after the last byte (the output queue's `takenAtMs`), or
// the hang-up; a connection the door opened itself is shut down for
// writing and its input read and dropped until the far end closes.
void DeliverLastBytes(LinePort& port, Device& out);

} // namespace host::detail
