// An address of a tcp: binding read from its text, by the system's own
// reading of IPv4 and IPv6 addresses.
#include "host/line/line_sockets.h"

#include <cstring>

namespace host::detail {

namespace {

// The longest text handed to the system: an IPv6 address with an IPv4
// tail and room to spare (the systems' INET6_ADDRSTRLEN).
constexpr std::size_t AddressTextMax = 46;

} // namespace

bool ReadAddress(std::string_view text, std::uint16_t port, HostAddress& out) {
    out = HostAddress{};
    char spelled[AddressTextMax + 1];
    if (text.empty() || text.size() >= sizeof spelled) {
        return false;
    }
    std::memcpy(spelled, text.data(), text.size());
    spelled[text.size()] = '\0';
    if (SystemReadsAddress(spelled, 4, out.bytes.data())) {
        out.family = 4;
    } else if (SystemReadsAddress(spelled, 6, out.bytes.data())) {
        out.family = 6;
    } else {
        out = HostAddress{};
        return false;
    }
    out.port = port;
    return true;
}

} // namespace host::detail
