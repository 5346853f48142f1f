// The connections of tcp: bindings. Internal to the host layer.
//
// What a platform provides (host/line/<platform>/line_sockets.cpp): its
// reading of an address text, the system's hosts file, and a connection
// to an address begun without waiting, told when it is made, its keys
// sent at once.
#pragma once

#include "host/base/device.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace host::detail {

struct HostAddress {
    std::uint8_t family = 0; // 4 or 6
    std::array<std::uint8_t, 16> bytes{};
    std::uint16_t port = 0;
    friend bool operator==(const HostAddress&, const HostAddress&) = default;
};

// `text` as an IPv4 or IPv6 address (without a zone) with the port
// (host/line/line_address.cpp).
bool ReadAddress(std::string_view text, std::uint16_t port, HostAddress& out);

// The system's reading of `text` as an address of `family` (4 or 6): its
// 4 or 16 bytes in network order into `bytes`, no shorthands taken.
bool SystemReadsAddress(const char* text, std::uint8_t family, std::uint8_t* bytes);

// The path of the system's hosts file.
const char* SystemHostsFile();

enum class Connecting : std::uint8_t { Made, Begun, Failed };
// Begins a connection to the address on a device of the program's own,
// non-blocking; Begun: it is made once the device is writable.
Connecting BeginConnection(const HostAddress& a, Device& d);
// The connection begun is made (false: refused or failed).
bool ConnectionMade(const Device& d);
// Keys and echoes are single bytes: each is sent at once.
void SendEachAtOnce(const Device& d);

} // namespace host::detail
