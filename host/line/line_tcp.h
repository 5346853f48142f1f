// tcp:HOST:PORT: the connection the door opens to a host that bridges the
// caller there. Internal to the host layer.
#pragma once

#include "host/base/device.h"

#include <cstdint>
#include <string>

namespace host::detail {

// Connects to the host (an address, localhost or a name in the hosts file)
// on the port: the connection on `d`, the door's own, written as a line's;
// false when that fails.
bool ConnectTcp(const std::string& hostName, std::uint16_t port, Device& d);

} // namespace host::detail
