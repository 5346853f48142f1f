// tcp:HOST:PORT: the connection the door opens to a host that bridges the
// caller there. Internal to the host layer.
#pragma once

#include <cstdint>
#include <string>

namespace host::detail {

// Connects to the host (an address, localhost or a name in the hosts file)
// on the port; -1 when that fails.
int ConnectTcp(const std::string& hostName, std::uint16_t port);

} // namespace host::detail
