#include "host/line/line_charset.h"

#include "host/codec/cp437.h"
#include "host/codec/letter_case.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace host::detail {

namespace {

// Every byte as itself, for the callers whose terminal speaks code page 437.
constexpr auto Identity = [] {
    struct {
        char bytes[256];
    } t{};
    for (int b = 0; b < 256; ++b) {
        t.bytes[b] = static_cast<char>(b);
    }
    return t;
}();

// A lead byte: how many continuation bytes follow and the range the first
// of them must lie in (which keeps out over-long forms, surrogates and
// code points past U+10FFFF).
void Lead(Utf8Decoder& d, std::uint8_t b) {
    d.lowest = 0x80;
    d.highest = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        d.need = 1;
        d.cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        d.need = 2;
        d.cp = b & 0x0F;
        d.lowest = b == 0xE0 ? 0xA0 : 0x80;
        d.highest = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
        d.need = 3;
        d.cp = b & 0x07;
        d.lowest = b == 0xF0 ? 0x90 : 0x80;
        d.highest = b == 0xF4 ? 0x8F : 0xBF;
    }
    // Anything else (a stray continuation byte, C0, C1, F5 to FF) starts
    // nothing and is dropped.
}

// Whether `b` is the next byte of the sequence under way.
bool Continues(const Utf8Decoder& d, std::uint8_t b) {
    return d.need > 0 && b >= d.lowest && b <= d.highest;
}

} // namespace

CallerCharset CallersCharset() {
    const char* v = std::getenv("FOSSIL_CHARSET");
    if (v == nullptr) {
        return CallerCharset::Cp437;
    }
    if (SameIgnoringCase(v, "UTF-8") || SameIgnoringCase(v, "utf8")) {
        return CallerCharset::Utf8;
    }
    if (SameIgnoringCase(v, "UTF-8-KEYS") || SameIgnoringCase(v, "utf8-keys")) {
        return CallerCharset::Utf8Keys;
    }
    return CallerCharset::Cp437;
}

std::string_view CallerBytes(bool utf8, std::uint8_t b) {
    return utf8 ? Cp437ForUtf8Terminal(b) : std::string_view(&Identity.bytes[b], 1);
}

std::size_t CallerForms(bool utf8, std::string_view bytes, char* out, std::size_t room,
                        std::size_t& used) {
    if (!utf8) {
        used = std::min(bytes.size(), room);
        std::memcpy(out, bytes.data(), used);
        return used;
    }
    return Cp437FormsForUtf8Terminal(bytes, out, room, used);
}

int DecodeUtf8(Utf8Decoder& d, std::uint8_t b) {
    if (d.need > 0) {
        if (Continues(d, b)) {
            d.cp = (d.cp << 6) | (b & 0x3Fu);
            d.lowest = 0x80;
            d.highest = 0xBF;
            if (--d.need > 0) {
                return -1;
            }
            return Cp437FromUnicode(d.cp);
        }
        d.need = 0; // broken: what came so far is dropped, `b` starts afresh
    }
    if (b < 0x80) {
        return b;
    }
    Lead(d, b);
    return -1;
}

std::size_t DecodeUtf8Keys(Utf8Decoder& d, std::uint8_t b, std::uint8_t (&keys)[4]) {
    std::size_t n = 0;
    bool continues = Continues(d, b);
    if (d.need > 0 && !continues) { // broken: what came so far are keys as they came
        for (std::uint8_t i = 0; i < d.heldCount; ++i) {
            keys[n++] = d.held[i];
        }
        d.heldCount = 0;
    }
    int c = DecodeUtf8(d, b);
    if (d.need > 0) { // `b` begins or goes on with a sequence
        d.held[d.heldCount++] = b;
        return n;
    }
    if (continues && c < 0) { // a whole sequence, of a character code page 437 lacks
        for (std::uint8_t i = 0; i < d.heldCount; ++i) {
            keys[n++] = d.held[i];
        }
        c = b;
    }
    d.heldCount = 0;
    keys[n++] = static_cast<std::uint8_t>(continues ? c : b);
    return n;
}

} // namespace host::detail
