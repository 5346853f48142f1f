// The addresses a tcp: binding's HOST names, found without the C library's
// name services: the door is linked statically, and those would load shared
// modules of the C library at run time. A bridging host is local: an
// address, `localhost`, or a name the sysop put in the hosts file.
#pragma once

#include "host/line/line_sockets.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace host::detail {

// The addresses of `name` with `port` in the lines of a hosts file, in the
// order the file gives them; an address spelled out is itself.
std::vector<HostAddress> AddressesIn(std::string_view hostsText, std::string_view name,
                                     std::uint16_t port);

// The same for the hosts file `hostsFile`, read whole however long it is,
// line by line in constant memory; nothing when it is not a regular file.
std::vector<HostAddress> AddressesInFile(const char* hostsFile, std::string_view name,
                                         std::uint16_t port);

// The same for the system's hosts file; `localhost` is the loopback
// addresses when the file does not name it.
std::vector<HostAddress> AddressesOf(std::string_view name, std::uint16_t port);

} // namespace host::detail
