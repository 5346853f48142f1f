// Decimal numbers in the host's own texts: digits alone, within their
// count, or none.
#include "host/codec/decimal.h"

#include <gtest/gtest.h>

namespace {

TEST(DecimalNumber, DigitsAloneWithinTheirCount) {
    struct Case {
        const char* text;
        std::size_t maxDigits;
        std::int64_t number;
    } cases[] = {
        {"0", 1, 0},
        {"007", 3, 7},
        {"123456789", 9, 123456789},
        {"4294967296", 10, 4294967296},
        {"1234567890", 9, -1}, // one digit too many
        {"", 9, -1},
        {"-1", 9, -1},
        {"+1", 9, -1},
        {" 1", 9, -1},
        {"1 ", 9, -1},
        {"12a", 9, -1},
        {"0x1", 9, -1},
        {"9223372036854775807", 19, 9223372036854775807},
        {"9223372036854775808", 19, -1}, // more than 64 bits hold
        {"99999999999999999999", 20, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::DecimalNumber(c.text, c.maxDigits), c.number) << '"' << c.text << '"';
    }
}

} // namespace
