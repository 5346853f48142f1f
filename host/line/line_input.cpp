#include "host/line/line_input.h"

#include "host/line/line_charset.h"

namespace host::detail {

namespace {

constexpr std::uint8_t CrByte = 13;
constexpr std::uint8_t LfByte = 10;
constexpr std::uint8_t NulByte = 0;

// Telnet clients, and hosts that pass their bytes through, send Enter as
// CR NUL or CR LF. On telnet the byte after a CR always belongs to it: the
// protocol's own rule, on its data bytes. Elsewhere a NUL or LF is the
// second half of such an Enter when it arrives together with the CR just
// before it, which means: while that CR still waits unread in the port's
// input queue (both came in one read from the kernel, or the next read came
// before the door took the CR). Once the door has taken the CR, a NUL or LF
// is a key of its own: an extended key's start, or Ctrl-J.
bool SecondHalfOfEnter(LinePort& port, std::uint8_t b) {
    // Without telnet, the CR is the queue's last byte while it waits.
    bool crBefore = port.afterCr && (port.telnet != nullptr || !port.input.empty());
    port.afterCr = b == CrByte;
    return crBefore && (b == NulByte || b == LfByte);
}

} // namespace

void TakeInput(LinePort& port, std::uint8_t b) {
    const bool telnet = port.telnet != nullptr;
    if (telnet && SecondHalfOfEnter(port, b)) {
        return;
    }
    int c = port.utf8 ? DecodeUtf8(port.decoder, b) : b;
    if (c < 0) {
        return;
    }
    auto byte = static_cast<std::uint8_t>(c);
    if (!telnet && SecondHalfOfEnter(port, byte)) {
        return;
    }
    port.input.push(byte);
}

} // namespace host::detail
