/*
 * Turns raw bytes into readable text and counts substrings, with no state shared between the two.
 */
#include "tests/harness/bytes_shown.h"

#include <cstdio>

namespace harness {

std::size_t Count(std::string_view bytes, std::string_view needle) {
    std::size_t n = 0;
    // Stepping one byte past each hit finds overlaps: "aa" in "aaa" gives 2.
    for (auto at = bytes.find(needle); at != std::string_view::npos;
         at = bytes.find(needle, at + 1)) {
        ++n;
    }
    return n;
}

std::string Visible(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        switch (c) {
        case '\r': out += "\\r"; break;
        // A real line break follows the spelled one, so long output keeps its lines.
        case '\n': out += "\\n\n"; break;
        case 27: out += "\\e"; break;
        case '\\': out += "\\\\"; break;
        default:
            if (c < 32 || c >= 127) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

} // namespace harness
