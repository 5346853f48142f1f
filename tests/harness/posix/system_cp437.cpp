/*
 * Asks the system's iconv for the UTF-8 form of one CP437 byte, with a bracketed note when it
 * fails.
 */
#include "tests/harness/system_cp437.h"

#include <iconv.h>

namespace harness {

std::string SystemCp437Utf8(std::uint8_t b) {
    iconv_t cd = iconv_open("UTF-8", "CP437");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return "(no CP437 in iconv)";
    }
    char in = static_cast<char>(b);
    char out[8];
    char* ip = &in;
    char* op = out;
    size_t il = 1, ol = sizeof out;
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    // iconv advanced op past its output, giving the length.
    return r == static_cast<size_t>(-1) ? "(none)"
                                        : std::string(out, static_cast<size_t>(op - out));
}

} // namespace harness
