/*
 * Works on a Str255 copy and compares byte values, so no locale affects the result.
 */
#include "installer/upper_text.h"

Str255 UpperText(std::string_view text) {
    Str255 upper(text);
    for (std::size_t i = 0; i < upper.size(); ++i) {
        if (upper[i] >= 'a' && upper[i] <= 'z') {
            upper[i] = static_cast<char>(upper[i] - 'a' + 'A');
        }
    }
    return upper;
}
