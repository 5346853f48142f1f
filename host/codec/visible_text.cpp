/*
 * Makes bytes readable on one line by spelling out control bytes, line feeds and tabs included, in
 * the notation of cat -v. Printable ASCII is copied; from 0x80 on, the utf8 flag decides whether
 * well-formed sequences or single bytes from 0xA0 pass unchanged. A caret in the input is not
 * marked, so the result cannot be turned back with certainty.
 */
#include "host/codec/visible_text.h"

#include <cstdint>

namespace host {

namespace {

void AppendControl(std::string& out, std::uint8_t b) {
    out += '^';
    // Adding 0x40 gives the letter: ESC, 0x1B, becomes "^[".
    out += b == 0x7F ? '?' : static_cast<char>(b + 0x40);
}

// cat -v's form of one byte.
void AppendByte(std::string& out, std::uint8_t b) {
    if (b >= 0x80) {
        out += "M-";
        // The rest is spelled like a 7-bit byte, so 0x9B becomes "M-^[".
        b &= 0x7F;
    }
    if (b < 0x20 || b == 0x7F) {
        AppendControl(out, b);
    } else {
        out += static_cast<char>(b);
    }
}

// The length of the well-formed UTF-8 sequence at the start of `s` of a
// character from U+00A0 on; 0 when there is none.
std::size_t PrintableUtf8(std::string_view s) {
    // The text must not be empty.
    auto b0 = static_cast<std::uint8_t>(s[0]);
    // C0 and C1 could only begin overlong forms, and F5 on only values above U+10FFFF.
    std::size_t len = b0 >= 0xC2 && b0 <= 0xDF   ? 2
                      : b0 >= 0xE0 && b0 <= 0xEF ? 3
                      : b0 >= 0xF0 && b0 <= 0xF4 ? 4
                                                 : 0;
    if (len == 0 || s.size() < len) {
        return 0;
    }
    // Keeps the lead byte's payload: 5, 4 or 3 bits for lengths 2, 3 and 4.
    std::uint32_t cp = b0 & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        auto c = static_cast<std::uint8_t>(s[k]);
        if ((c & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    // Smallest code point allowed per length, which refuses overlong forms. For two bytes it is
    // 0xA0 and not 0x80, so the control characters U+0080 to U+009F are refused too.
    constexpr std::uint32_t Least[] = {0, 0, 0xA0, 0x800, 0x10000};
    bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    return cp >= Least[len] && cp <= 0x10FFFF && !surrogate ? len : 0;
}

} // namespace

std::string VisibleText(std::string_view bytes, bool utf8) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        auto b = static_cast<std::uint8_t>(bytes[i]);
        if (b >= 0x20 && b < 0x7F) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        if (b >= 0x80 && utf8) {
            if (std::size_t len = PrintableUtf8(bytes.substr(i)); len != 0) {
                out.append(bytes.substr(i, len));
                i += len;
                continue;
            }
        } else if (b >= 0xA0) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        // Only one byte is used up, so after a broken sequence the next byte is judged afresh: E2
        // 41 gives "M-b" and then "A".
        AppendByte(out, b);
        ++i;
    }
    return out;
}

} // namespace host
