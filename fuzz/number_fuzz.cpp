// The DORINFO number reader on any text: it always gives a value, and a
// plain decimal number within range gives that number's low 16 bits.
#include "doorkit/drop_file.h"
#include "fuzz/fuzz_support.h"

#include <string>

namespace {

// Digits after an optional sign, and their value; false for anything else.
bool PlainDecimal(std::string_view s, long long& value) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    if (i == s.size() || s.size() - i > 12) {
        return false;
    }
    value = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') {
            return false;
        }
        value = value * 10 + (s[i] - '0');
    }
    if (negative) {
        value = -value;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Setup();
    std::string_view text = fuzz::Bytes(data, size);
    std::uint16_t got = DropFileNumber(text);
    long long value = 0;
    if (PlainDecimal(text, value) && value >= -2147483647LL && value <= 2147483647LL) {
        fuzz::Require(got == static_cast<std::uint16_t>(value), "a decimal number misread");
    }
    // The reader sees what a DORINFO line can hold: its first 255 bytes.
    Str255 line(text);
    DropFileNumber(line);
    return 0;
}
