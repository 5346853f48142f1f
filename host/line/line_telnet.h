// The telnet protocol on a port, server side. Internal to the host layer.
#pragma once

#include "host/line/line_port.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace host::detail {

void TelnetStart(LinePort& port);
void TelnetStop(LinePort& port);
// Raw bytes from the client; their data goes to port.input.
void TelnetReceived(LinePort& port, const std::uint8_t* bytes, std::size_t size);
// One data byte to the client, escaped, into port.output.
void TelnetSend(LinePort& port, std::uint8_t b);

} // namespace host::detail
