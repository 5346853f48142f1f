#include "host/codec/key_sequences.h"

#include <string_view>

namespace host {

namespace {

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

} // namespace

void DecodeTerminalKeys(std::string& pending, bool loneEscape, std::deque<std::uint8_t>& keys) {
    while (!pending.empty()) {
        auto b = static_cast<std::uint8_t>(pending[0]);
        if (b != 27) {
            keys.push_back(PcKey(b));
            pending.erase(0, 1);
            continue;
        }
        std::string_view rest(pending);
        rest.remove_prefix(1);
        int len = SequenceLength(rest);
        if (len == 0 && !loneEscape) {
            return; // wait for the rest of the sequence
        }
        if (len <= 0) {
            keys.push_back(27); // a lone ESC key
            pending.erase(0, 1);
            continue;
        }
        std::string_view seq = rest.substr(0, static_cast<std::size_t>(len));
        for (const EscapeKey& k : escapeKeys) {
            if (k.seq == seq) {
                keys.push_back(0);
                keys.push_back(k.scan);
                break;
            }
        }
        pending.erase(0, static_cast<std::size_t>(len) + 1); // unknown ones are dropped
    }
}

} // namespace host
