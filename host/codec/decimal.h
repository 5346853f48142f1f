// Decimal numbers in the host's own texts (a descriptor number of a
// binding, a process id in a temporary file's name, a drop file's handle),
// read without the C library's conversions, which would also read its
// locale's tables. Of 64 bits on every machine: a handle of ten digits
// reads the same where long has 32 bits.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <system_error>

namespace host {

// The number the text spells with 1 to `maxDigits` decimal digits and
// nothing else (no sign, no blank); -1 when it spells none.
inline std::int64_t DecimalNumber(std::string_view digits, std::size_t maxDigits) {
    if (digits.empty() || digits.size() > maxDigits) {
        return -1;
    }
    std::uint64_t n = 0;
    const char* end = digits.data() + digits.size();
    auto [stop, err] = std::from_chars(digits.data(), end, n);
    if (err != std::errc{} || stop != end ||
        n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return -1;
    }
    return static_cast<std::int64_t>(n);
}

} // namespace host
