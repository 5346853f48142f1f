// The UTF-8 decoder of a caller's line (FOSSIL_CHARSET=UTF-8) on any bytes:
// each gives at most one key; every ASCII byte arrives as it is and in its
// place, and nothing else does but the code page 437 bytes of whole
// characters; text that glibc's iconv takes as UTF-8 gives exactly its
// characters that code page 437 has; and the door's own characters, sent
// to the caller as UTF-8, come back as exactly their bytes whatever broken
// bytes came before them (all but the pictures of the control bytes, 1-6,
// 14-26, 28-31 and 127, which are never keys).
//
// The input is split at its middle: the first half is what a caller may
// send, in two reads; the second half bytes of code page 437 the caller's
// terminal got from the door and sends back.
#include "fuzz/fuzz_support.h"
#include "host/codec/cp437.h"
#include "host/line/line_charset.h"

#include <iconv.h>
#include <string>
#include <vector>

namespace {

using host::detail::Utf8Decoder;

// The keys that `bytes` give, decoded one byte at a time.
std::string Decode(Utf8Decoder& d, std::string_view bytes) {
    std::string keys;
    for (char c : bytes) {
        int key = host::detail::DecodeUtf8(d, static_cast<std::uint8_t>(c));
        fuzz::Require(key >= -1 && key <= 255, "a key that is no byte");
        if (key >= 0) {
            keys += static_cast<char>(key);
        }
    }
    return keys;
}

std::string Ascii(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (static_cast<unsigned char>(c) < 0x80) {
            out += c;
        }
    }
    return out;
}

// The code points of `s` when glibc takes all of it as UTF-8.
bool IconvCodePoints(std::string_view s, std::vector<char32_t>& cps) {
    iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
    fuzz::Require(cd != reinterpret_cast<iconv_t>(-1), "no UTF-8 in iconv");
    std::string in(s);
    std::vector<unsigned char> out(4 * s.size() + 4);
    char* ip = in.data();
    char* op = reinterpret_cast<char*>(out.data());
    size_t il = in.size();
    size_t ol = out.size();
    bool whole = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0;
    iconv_close(cd);
    for (std::size_t i = 0; whole && i + 4 <= out.size() - ol; i += 4) {
        cps.push_back(out[i] | out[i + 1] << 8 | out[i + 2] << 16 |
                      static_cast<char32_t>(out[i + 3]) << 24);
    }
    return whole;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Setup();
    std::string_view all = fuzz::Bytes(data, size);
    std::string_view sent = all.substr(0, size / 2);
    std::string_view shown = all.substr(size / 2);

    Utf8Decoder fresh;
    std::size_t cut = sent.size() / 3;
    std::string keys = Decode(fresh, sent.substr(0, cut));
    keys += Decode(fresh, sent.substr(cut));
    fuzz::Require(keys.size() <= sent.size(), "more keys than bytes");
    fuzz::Require(Ascii(keys) == Ascii(sent), "an ASCII byte lost, added or moved");

    std::vector<char32_t> cps;
    if (IconvCodePoints(sent, cps)) {
        std::string expected;
        for (char32_t cp : cps) {
            if (int b = host::Cp437FromUnicode(cp); b >= 0) {
                expected += static_cast<char>(b);
            }
        }
        fuzz::Require(keys == expected, "UTF-8 read otherwise than iconv reads it");
    }

    std::string utf8;
    std::string typed;
    for (char c : shown) {
        auto b = static_cast<std::uint8_t>(c);
        bool picture = (b >= 1 && b <= 6) || (b >= 14 && b <= 31 && b != 27) || b == 127;
        if (!picture) {
            utf8 += host::detail::CallerBytes(true, b);
            typed += c;
        }
    }
    Utf8Decoder afterAnything;
    std::string back = Decode(afterAnything, std::string(sent) + utf8);
    fuzz::Require(back.size() >= typed.size() &&
                      back.compare(back.size() - typed.size(), typed.size(), typed) == 0,
                  "the door's own characters did not come back as its bytes");
    return 0;
}
