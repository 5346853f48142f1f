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

// A key decoded: without telnet the Enter rule is the keys'.
void TakeKey(LinePort& port, std::uint8_t key) {
    if (port.telnet == nullptr && SecondHalfOfEnter(port, key)) {
        return;
    }
    port.input.push(key);
}

} // namespace

void TakeInput(LinePort& port, std::uint8_t b) {
    if (port.telnet != nullptr && SecondHalfOfEnter(port, b)) {
        return;
    }
    if (port.utf8Keys) {
        std::uint8_t keys[4];
        std::size_t n = DecodeUtf8Keys(port.decoder, b, keys);
        for (std::size_t i = 0; i < n; ++i) {
            TakeKey(port, keys[i]);
        }
        return;
    }
    int c = port.utf8 ? DecodeUtf8(port.decoder, b) : b;
    if (c >= 0) {
        TakeKey(port, static_cast<std::uint8_t>(c));
    }
}

} // namespace host::detail
