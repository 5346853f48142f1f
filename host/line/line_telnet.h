// The telnet protocol on a port, server side. Internal to the host layer.
#pragma once

#include "host/line/line_port.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace host::detail {

void TelnetStart(LinePort& port);
void TelnetStop(LinePort& port);
// Raw bytes from the client; their data goes to port.input.
void TelnetReceived(LinePort& port, const std::uint8_t* bytes, std::size_t size);
// Data to the client, escaped, into port.output, which has room for twice
// as many bytes.
void TelnetSend(LinePort& port, std::string_view bytes);

} // namespace host::detail
