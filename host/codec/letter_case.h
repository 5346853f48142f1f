// Letter case in code page 437 texts: only the ASCII letters change, every
// other byte (the accented letters above 127 too) stays as it is.
#pragma once

#include "host/codec/bounded_text.h"

#include <cstddef>
#include <string_view>

constexpr char UpCase(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char LowCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The same text with a-z and A-Z taken as the same letters. (The C
// library's case-blind comparisons would also read its locale's tables,
// which every process that runs the door would then hold.)
constexpr bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (UpCase(a[i]) != UpCase(b[i])) {
            return false;
        }
    }
    return true;
}

constexpr bool StartsIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// The text with a-z turned to A-Z, cut at 255 bytes.
constexpr Str255 UpperText(std::string_view text) {
    Str255 upper;
    for (char c : text) {
        upper.push_back(UpCase(c));
    }
    return upper;
}
