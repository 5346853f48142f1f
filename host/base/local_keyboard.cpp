#include "host/base/local_keyboard.h"

#include "host/base/clock.h"
#include "host/base/device.h"
#include "host/base/exit_chain.h"
#include "host/base/process.h"
#include "host/base/standard_streams.h"
#include "host/base/system_wait.h"
#include "host/base/terminal_modes.h"
#include "host/base/testing.h"
#include "host/base/waiting.h"
#include "host/codec/key_sequences.h"

#include <deque>
#include <string>
#include <string_view>

namespace host {

namespace {

// The rest of an escape sequence follows its ESC at once; an ESC that
// nothing has followed for this long is the Escape key.
constexpr std::int64_t EscapeTimeMs = 30;

struct Keyboard {
    bool ready = false;
    detail::Device device; // standard input; not open: no keyboard
    bool terminal = false;
    bool ended = false;
    // The last wait looked at standard input and found nothing, and nothing
    // has been read since: until the next wait the keyboard answers from
    // its record, as the line does, without asking the system.
    bool quiet = false;
    std::deque<std::uint8_t> keys; // decoded keys, extended ones as 0 + scan code
    std::string pending;           // terminal bytes not yet decoded
    std::int64_t escapeByMs = -1;  // when pending bytes are keys without more (SteadyMs)
};

Keyboard kb;

void JoinTheHost();

Keyboard& Ready() {
    if (!kb.ready) {
        kb.ready = true;
        JoinTheHost();
        if (StandardStreamsAreCallers()) {
            kb.ended = true;
        } else {
            detail::Handle in = detail::StandardHandle(detail::StandardStream::Input);
            if (!detail::AdoptDevice(kb.device, in, detail::DeviceUse::Console)) {
                kb.device.handle = in; // not open: its first read ends it
            }
            kb.terminal = kb.device.kind == detail::DeviceKind::Terminal;
        }
    }
    return kb;
}

void Decode(bool loneEscape) {
    DecodeTerminalKeys(kb.pending, loneEscape, kb.keys);
}

// Bytes that wait for the rest of an escape sequence are keys as they
// stand once the escape time is over.
void Settle() {
    if (kb.escapeByMs >= 0 && SteadyMs() >= kb.escapeByMs) {
        kb.escapeByMs = -1;
        Decode(true);
    }
}

// Reads what standard input has now, without blocking.
void Fill(bool readable) {
    if (!kb.device.IsOpen() || kb.ended) {
        return;
    }
    if (!readable) {
        if (kb.quiet) {
            return;
        }
        if (!detail::ReadyNow(kb.device, detail::EventIn)) {
            return;
        }
    }
    kb.quiet = false;
    std::uint8_t buf[256];
    long n = detail::ReadReady(kb.device, buf, sizeof buf);
    if (n == 0) {
        return;
    }
    if (n < 0) {
        kb.ended = true;
        kb.escapeByMs = -1;
        Decode(true);
        return;
    }
    if (!kb.terminal) {
        kb.keys.insert(kb.keys.end(), buf, buf + n);
        return;
    }
    kb.pending.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
    Decode(false);
    // The rest of an escape sequence follows at once, or it was a lone ESC:
    // the waits end by the escape time to look.
    kb.escapeByMs = kb.pending.empty() ? -1 : SteadyMs() + EscapeTimeMs;
}

// The keys there are now: what has been read, an escape time that is over,
// and what standard input holds.
void Look() {
    Settle();
    if (kb.keys.empty()) {
        Fill(false);
    }
}

int KeyboardWaitSetup(detail::WaitEntry* entries, unsigned what, int& timeoutMs) {
    kb.quiet = false;
    if (!(what & WaitKeyboard) || !kb.device.IsOpen() || kb.ended) {
        return 0;
    }
    if (kb.escapeByMs >= 0) {
        detail::WaitAtMost(timeoutMs, static_cast<int>(kb.escapeByMs - SteadyMs()));
    }
    entries[0] = detail::WaitEntry{&kb.device, detail::EventIn, 0};
    return 1;
}

void KeyboardWaitDone(const detail::WaitEntry* entries, int count) {
    if (count == 0) {
        return;
    }
    if (entries[0].got & (detail::EventIn | detail::EventHangup | detail::EventError)) {
        Fill(true);
    } else {
        kb.quiet = true;
    }
    Settle();
}

void KeyboardRelease() {
    detail::RestoreTerminal(kb.device);
}

const detail::WaitSource KeyboardSource = {1, KeyboardWaitSetup, KeyboardWaitDone};

// At its first use the keyboard joins the waits and the host's releases.
void JoinTheHost() {
    detail::JoinTheHost(detail::WaitSlot::Keyboard, KeyboardSource, detail::Release::Keyboard,
                        KeyboardRelease);
}

} // namespace

void KeyboardStart() {
    detail::MakeTerminalRaw(Ready().device, detail::RawFor::Keyboard);
}

void KeyboardRebind() {
    KeyboardRelease();
    kb = Keyboard{};
}

void TypeAhead(std::string_view keys) {
    Ready();
    for (char c : keys) {
        kb.keys.push_back(static_cast<std::uint8_t>(c));
    }
}

bool LocalKeyAvailable() {
    Ready();
    Look();
    return !kb.keys.empty();
}

bool LocalKeyboardEnded() {
    Ready();
    Look();
    return kb.keys.empty() && kb.ended;
}

std::uint8_t LocalReadKey() {
    Ready();
    for (Look(); kb.keys.empty(); Look()) {
        WaitForEvents(WaitKeyboard, -1);
    }
    std::uint8_t key = kb.keys.front();
    kb.keys.pop_front();
    return key;
}

} // namespace host
