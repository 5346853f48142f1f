// Decimal numbers in the host's own texts (a descriptor number of a
// binding, a process id in a temporary file's name), read without the C
// library's conversions, which would also read its locale's tables.
#pragma once

#include <cstddef>
#include <string_view>

namespace host {

// The number the text spells with 1 to `maxDigits` decimal digits and
// nothing else; -1 when it spells none.
constexpr long DecimalNumber(std::string_view digits, std::size_t maxDigits) {
    if (digits.empty() || digits.size() > maxDigits) {
        return -1;
    }
    long n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return -1;
        }
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace host
