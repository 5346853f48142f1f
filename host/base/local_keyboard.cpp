#include "host/base/local_keyboard.h"

#include "host/base/clock.h"
#include "host/base/exit_chain.h"
#include "host/base/raw_terminals.h"
#include "host/base/standard_streams.h"
#include "host/base/testing.h"
#include "host/base/waiting.h"

#include <cerrno>
#include <deque>
#include <poll.h>
#include <string>
#include <string_view>
#include <termios.h>
#include <unistd.h>

namespace host {

namespace {

// The rest of an escape sequence follows its ESC at once; an ESC that
// nothing has followed for this long is the Escape key.
constexpr std::int64_t EscapeTimeMs = 30;

struct Keyboard {
    bool ready = false;
    int fd = STDIN_FILENO;
    bool terminal = false;
    bool ended = false;
    bool rawSet = false;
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
            kb.fd = -1;
            kb.ended = true;
        } else {
            kb.terminal = isatty(kb.fd) == 1;
        }
    }
    return kb;
}

struct EscapeKey {
    std::string_view seq; // after ESC
    std::uint8_t scan;
};

// xterm, VT220 and Linux console forms of the PC's extended keys.
constexpr EscapeKey escapeKeys[] = {
    {"[A", 72},   {"[B", 80},   {"[C", 77},   {"[D", 75},    {"OA", 72},    {"OB", 80},
    {"OC", 77},   {"OD", 75},   {"[H", 71},   {"[F", 79},    {"OH", 71},    {"OF", 79},
    {"[1~", 71},  {"[4~", 79},  {"[7~", 71},  {"[8~", 79},   {"[2~", 82},   {"[3~", 83},
    {"[5~", 73},  {"[6~", 81},  {"OP", 59},   {"OQ", 60},    {"OR", 61},    {"OS", 62},
    {"[[A", 59},  {"[[B", 60},  {"[[C", 61},  {"[[D", 62},   {"[[E", 63},   {"[11~", 59},
    {"[12~", 60}, {"[13~", 61}, {"[14~", 62}, {"[15~", 63},  {"[17~", 64},  {"[18~", 65},
    {"[19~", 66}, {"[20~", 67}, {"[21~", 68}, {"[23~", 133}, {"[24~", 134},
};

// Length of a complete escape sequence at the start of `s` (after ESC), 0
// when more bytes are needed, -1 when it is no sequence at all.
int SequenceLength(std::string_view s) {
    if (s.empty()) {
        return 0;
    }
    if (s[0] != '[' && s[0] != 'O') {
        return -1;
    }
    // CSI: parameters, then one final byte in @..~ ; SS3: one byte.
    if (s[0] == 'O') {
        return s.size() >= 2 ? 2 : 0;
    }
    std::size_t i = 1;
    if (i < s.size() && s[i] == '[') {
        return s.size() >= 3 ? 3 : 0; // Linux console F1-F5
    }
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x40 && c <= 0x7E) {
            return static_cast<int>(i + 1);
        }
        if (c < 0x20 || c > 0x3F) {
            return -1;
        }
        ++i;
    }
    return 0;
}

// A terminal's Backspace key sends DEL; the PC's sends BS.
std::uint8_t PcKey(std::uint8_t b) {
    return b == 127 ? 8 : b;
}

void Decode(bool flushLoneEscape) {
    while (!kb.pending.empty()) {
        auto b = static_cast<std::uint8_t>(kb.pending[0]);
        if (b != 27) {
            kb.keys.push_back(PcKey(b));
            kb.pending.erase(0, 1);
            continue;
        }
        std::string_view rest(kb.pending);
        rest.remove_prefix(1);
        int len = SequenceLength(rest);
        if (len == 0 && !flushLoneEscape) {
            return; // wait for the rest of the sequence
        }
        if (len <= 0) {
            kb.keys.push_back(27); // a lone ESC key
            kb.pending.erase(0, 1);
            continue;
        }
        std::string_view seq = rest.substr(0, static_cast<std::size_t>(len));
        for (const EscapeKey& k : escapeKeys) {
            if (k.seq == seq) {
                kb.keys.push_back(0);
                kb.keys.push_back(k.scan);
                break;
            }
        }
        kb.pending.erase(0, static_cast<std::size_t>(len) + 1); // unknown ones are dropped
    }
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
    if (kb.fd < 0 || kb.ended) {
        return;
    }
    if (!readable) {
        if (kb.quiet) {
            return;
        }
        pollfd p{kb.fd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || p.revents == 0) {
            return;
        }
    }
    kb.quiet = false;
    char buf[256];
    ssize_t n = read(kb.fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        return;
    }
    if (n <= 0) {
        kb.ended = true;
        kb.escapeByMs = -1;
        Decode(true);
        return;
    }
    if (!kb.terminal) {
        for (ssize_t i = 0; i < n; ++i) {
            kb.keys.push_back(static_cast<std::uint8_t>(buf[i]));
        }
        return;
    }
    kb.pending.append(buf, static_cast<std::size_t>(n));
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

int KeyboardPollSetup(pollfd* fds, unsigned what, int& timeoutMs) {
    kb.quiet = false;
    if (!(what & WaitKeyboard) || kb.fd < 0 || kb.ended) {
        return 0;
    }
    if (kb.escapeByMs >= 0) {
        detail::WaitAtMost(timeoutMs, static_cast<int>(kb.escapeByMs - SteadyMs()));
    }
    fds[0] = pollfd{kb.fd, POLLIN, 0};
    return 1;
}

void KeyboardPollDone(const pollfd* fds, int count) {
    if (count == 0) {
        return;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        Fill(true);
    } else {
        kb.quiet = true;
    }
    Settle();
}

void KeyboardRelease() {
    if (kb.rawSet) {
        detail::RestoreModes(kb.fd);
        kb.rawSet = false;
    }
}

const detail::WaitSource KeyboardSource = {1, KeyboardPollSetup, KeyboardPollDone};

// At its first use the keyboard joins the waits and the host's releases.
void JoinTheHost() {
    detail::JoinTheHost(detail::WaitSlot::Keyboard, KeyboardSource, detail::Release::Keyboard,
                        KeyboardRelease);
}

} // namespace

void KeyboardStart() {
    Keyboard& k = Ready();
    if (!k.terminal || k.rawSet) {
        return;
    }
    termios saved{};
    if (tcgetattr(k.fd, &saved) != 0) {
        return;
    }
    termios raw = saved;
    detail::MakeRaw(raw, true);
    // No flow control of the keyboard's: its terminal, which also shows the
    // local copy, is never sent a stop byte however many keys wait.
    raw.c_iflag &= ~static_cast<tcflag_t>(IXOFF);
    k.rawSet = detail::SetRawModes(k.fd, saved, raw);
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
