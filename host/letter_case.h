// Letter case in code page 437 texts: only the ASCII letters change, every
// other byte (the accented letters above 127 too) stays as it is.
#pragma once

#include "host/bounded_text.h"

#include <string_view>

constexpr char UpCase(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char LowCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The text with a-z turned to A-Z, cut at 255 bytes.
constexpr Str255 UpperText(std::string_view text) {
    Str255 upper;
    for (char c : text) {
        upper.push_back(UpCase(c));
    }
    return upper;
}
