// tcp:HOST:PORT: the connection the door opens to a host that bridges the
// caller there. Internal to the host layer.
#pragma once

#include <string>

namespace host::detail {

// Connects to "HOST:PORT"; -1 when that fails.
int ConnectTcp(const std::string& hostPort);

} // namespace host::detail
