// The caller's UTF-8 read back to code page 437, on any bytes: it never
// fails, every ASCII byte comes through in order and nothing else does but
// the code page 437 bytes of whole characters; text that glibc's iconv
// takes as UTF-8 gives exactly its characters that code page 437 has; and
// the door's own bytes sent as UTF-8 come back as they went, those that go
// as pictures dropped.
//
// The input's first half is what the caller sends, in two reads; its
// second half is bytes of the door's output.
#include "fuzz/fuzz_support.h"
#include "host/cp437.h"
#include "host/line_charset.h"

#include <iconv.h>
#include <string>
#include <vector>

namespace {

using host::detail::DecodeUtf8;
using host::detail::Utf8Decoder;

void Decode(Utf8Decoder& d, std::string_view bytes, std::string& out) {
    for (char c : bytes) {
        int b = DecodeUtf8(d, static_cast<std::uint8_t>(c));
        fuzz::Require(b >= -1 && b <= 255, "a byte out of range");
        if (b >= 0) {
            out += static_cast<char>(b);
        }
    }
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

// The code points of `s` when glibc takes it whole as UTF-8.
bool IconvCodePoints(std::string_view s, std::vector<char32_t>& cps) {
    iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
    fuzz::Require(cd != reinterpret_cast<iconv_t>(-1), "no UTF-8 in iconv");
    std::string in(s);
    std::vector<char> out(4 * s.size() + 4);
    char* ip = in.data();
    char* op = out.data();
    size_t il = in.size();
    size_t ol = out.size();
    bool whole = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0;
    iconv_close(cd);
    if (!whole) {
        return false;
    }
    auto n = static_cast<std::size_t>(op - out.data()) / 4;
    for (std::size_t i = 0; i < n; ++i) {
        auto b = [&](std::size_t k) {
            return static_cast<char32_t>(static_cast<unsigned char>(out[4 * i + k]));
        };
        cps.push_back(b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Setup();
    std::string_view all = fuzz::Bytes(data, size);
    std::string_view sent = all.substr(0, size / 2);
    std::string_view door = all.substr(size / 2);

    Utf8Decoder d;
    std::string got;
    std::size_t cut = sent.size() / 3;
    Decode(d, sent.substr(0, cut), got);
    Decode(d, sent.substr(cut), got);
    fuzz::Require(got.size() <= sent.size(), "more bytes than were sent");
    fuzz::Require(Ascii(got) == Ascii(sent), "an ASCII byte lost, added or moved");

    std::vector<char32_t> cps;
    if (IconvCodePoints(sent, cps)) {
        std::string expected;
        for (char32_t cp : cps) {
            if (int b = host::Cp437FromUnicode(cp); b >= 0) {
                expected += static_cast<char>(b);
            }
        }
        fuzz::Require(got == expected, "valid UTF-8 read otherwise than iconv reads it");
    }

    std::string wire, expected;
    for (char c : door) {
        auto b = static_cast<std::uint8_t>(c);
        wire += host::detail::CallerBytes(true, b);
        if (host::Cp437FromUnicode(host::Cp437Shown(b)) == b ||
            host::Cp437ForUtf8Terminal(b).size() == 1) {
            expected += c;
        }
    }
    Utf8Decoder back;
    std::string returned;
    Decode(back, wire, returned);
    fuzz::Require(returned == expected, "the door's bytes did not come back as they went");
    return 0;
}
