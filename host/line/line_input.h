// What a port receives becomes its input. Internal to the host layer.
#pragma once

#include "host/line/line_port.h"

#include <cstdint>

namespace host::detail {

// One data byte from the caller (after the telnet protocol, where it is
// spoken) into the port's input: decoded for a caller who speaks UTF-8
// (or whose keys alone come in UTF-8), and the caller's Enter taken as one
// CR.
void TakeInput(LinePort& port, std::uint8_t b);

} // namespace host::detail
