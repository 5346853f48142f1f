// Decimal numbers in the host's own texts (a descriptor number of a
// binding, a process id in a temporary file's name), read without the C
// library's conversions, which would also read its locale's tables.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <system_error>

namespace host {

// The number the text spells with 1 to `maxDigits` decimal digits and
// nothing else (no sign, no blank); -1 when it spells none. 64 bits wide on
// every platform (a long is 32 on Windows).
inline std::int64_t DecimalNumber(std::string_view digits, std::size_t maxDigits) {
    if (digits.empty() || digits.size() > maxDigits) {
        return -1;
    }
    std::uint64_t n = 0;
    const char* end = digits.data() + digits.size();
    auto [stop, err] = std::from_chars(digits.data(), end, n);
    if (err != std::errc{} || stop != end || n > static_cast<std::uint64_t>(INT64_MAX)) {
        return -1;
    }
    return static_cast<std::int64_t>(n);
}

} // namespace host
