// A host may stop reading the line the moment the door's process is gone
// (WWIV stops copying a stdio door's pty when its child ends), and a TCP
// connection closed with input unread is reset, which loses what the far
// end has not read yet. So the door does not let go before its last bytes
// are on their way: every wait here is the one wait (host/waiting) but a
// terminal line's drain in the kernel, ends at a hang-up (of the line, or
// a signal), and is bounded. A socket the host handed
// over (fd:N, telnet:N) stays the host's: the kernel delivers what the
// door wrote, and the host decides when the connection closes.
#include "host/line/line_delivery.h"

#include "host/base/clock.h"
#include "host/base/device.h"
#include "host/base/signals.h"
#include "host/base/waiting.h"

namespace host::detail {

namespace {

// The most a connection of the door's own is read after its shutdown.
constexpr int ShutdownReadMs = 5000;

// Waits in the one wait until the device has one of `events` (or hangs
// up), a hang-up signal comes or `ms` pass; true when it is ready.
bool WaitOn(const Device& d, unsigned events, int ms) {
    std::int64_t deadline = SteadyMs() + ms;
    while (!HangupPending()) {
        if (WaitForDevice(d, events, ms) != 0) {
            return true;
        }
        ms = static_cast<int>(deadline - SteadyMs());
        if (ms <= 0) {
            return false; // the time is up
        }
    }
    return false;
}

// The far end has what was written once it has closed its side; until then
// what it sends is read and dropped, so the close finds nothing unread.
void ShutDownAndReadToTheEnd(Device& d) {
    if (!ShutDownSending(d)) {
        return;
    }
    std::int64_t deadline = SteadyMs() + ShutdownReadMs;
    for (;;) {
        auto left = static_cast<int>(deadline - SteadyMs());
        if (left <= 0 || !WaitOn(d, EventIn, left)) {
            return;
        }
        std::uint8_t dropped[4096];
        if (ReadNow(d, dropped, sizeof dropped) < 0) {
            return; // closed (or reset): nothing more will come
        }
    }
}

} // namespace

void DeliverLastBytes(LinePort& port, Device& out) {
    if (!port.carrier || HangupPending() || !out.IsOpen()) {
        return; // the caller has gone: nothing would arrive
    }
    if (port.kind == BindingKind::Tcp) {
        ShutDownAndReadToTheEnd(out);
        return;
    }
    if (out.kind != DeviceKind::Terminal) {
        return;
    }
    DrainTerminal(out);
    if (IsPseudoTerminal(out) && port.output.takenAtMs() >= 0) {
        auto left = static_cast<int>(port.output.takenAtMs() + PtyLingerMs - SteadyMs());
        if (left > 0) {
            // Only a hang-up (which needs no event asked for) ends
            // it before its time.
            WaitOn(out, 0, left);
        }
    }
}

} // namespace host::detail
