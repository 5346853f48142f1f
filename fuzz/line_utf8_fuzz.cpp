// The UTF-8 decoder of a caller's line (FOSSIL_CHARSET=UTF-8) on any bytes:
// each gives at most one key, plain ASCII arrives as it is, and the door's
// own characters, sent to the caller as UTF-8, come back as exactly their
// bytes whatever broken bytes came before them (all but the pictures of
// the control bytes, 1-6, 14-26, 28-31 and 127, which are never keys).
//
// The input is split at its middle: the first half is what a caller may
// send, the second half bytes of code page 437 the caller's terminal got
// from the door and sends back.
#include "fuzz/fuzz_support.h"
#include "host/line_charset.h"

#include <string>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Setup();
    std::string_view all = fuzz::Bytes(data, size);
    std::string_view sent = all.substr(0, size / 2);
    std::string_view shown = all.substr(size / 2);

    Utf8Decoder fresh;
    std::string keys = Decode(fresh, sent);
    fuzz::Require(keys.size() <= sent.size(), "more keys than bytes");
    bool ascii = true;
    for (char c : sent) {
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    }
    fuzz::Require(!ascii || keys == sent, "plain ASCII changed");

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
