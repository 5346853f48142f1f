// Decimal numbers in the host's own texts (a descriptor number of a
// binding, a process id in a temporary file's name), read without the C
// library's conversions, which would also read its locale's tables.
#pragma once

#include <charconv>
#include <climits>
#include <cstddef>
#include <string_view>
#include <system_error>

namespace host {

// The number the text spells with 1 to `maxDigits` decimal digits and
// nothing else (no sign, no blank); -1 when it spells none.
inline long DecimalNumber(std::string_view digits, std::size_t maxDigits) {
    if (digits.empty() || digits.size() > maxDigits) {
        return -1;
    }
    unsigned long n = 0;
    const char* end = digits.data() + digits.size();
    auto [stop, err] = std::from_chars(digits.data(), end, n);
    if (err != std::errc{} || stop != end || n > static_cast<unsigned long>(LONG_MAX)) {
        return -1;
    }
    return static_cast<long>(n);
}

} // namespace host
