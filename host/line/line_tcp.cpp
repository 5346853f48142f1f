// tcp:HOST:PORT: the door connects to a host that bridges the caller there.
#include "host/line/line_tcp.h"

#include "host/base/clock.h"
#include "host/base/waiting.h"
#include "host/line/line_host_names.h"
#include "host/line/line_sockets.h"

namespace host::detail {

namespace {

// A bridge that does not answer within this time is not there.
constexpr int ConnectTimeoutMs = 10000;

bool TryConnect(const HostAddress& a, Device& d) {
    switch (BeginConnection(a, d)) {
    case Connecting::Made: return true;
    case Connecting::Failed: return false;
    case Connecting::Begun: break;
    }
    // The connection is made while the door waits in the one wait, where
    // the local copy goes on and a hang-up signal ends the door.
    std::int64_t deadline = SteadyMs() + ConnectTimeoutMs;
    unsigned r = 0;
    for (std::int64_t left = ConnectTimeoutMs; r == 0 && left > 0; left = deadline - SteadyMs()) {
        r = WaitForDevice(d, EventOut, static_cast<int>(left));
    }
    if (r == 0 || !ConnectionMade(d)) {
        ReleaseDevice(d);
        return false;
    }
    return true;
}

} // namespace

bool ConnectTcp(const std::string& hostName, std::uint16_t port, Device& d) {
    for (const HostAddress& a : AddressesOf(hostName, port)) {
        if (TryConnect(a, d)) {
            SendEachAtOnce(d);
            return true;
        }
    }
    return false;
}

} // namespace host::detail
