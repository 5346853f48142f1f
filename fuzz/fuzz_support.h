// What every fuzz target shares: a scratch directory as the current
// directory (the targets read their bytes from memory; anything written by
// mistake lands there), a local console that goes nowhere, and a door that
// tries to end the process counted as a fault (a target must always
// return).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fuzz {

// Runs once per process; every call after the first only re-arms the guard
// against termination.
void Setup();

// Reports a broken property of the code under test and aborts.
[[noreturn]] void Fail(const char* what);
inline void Require(bool holds, const char* what) {
    if (!holds) {
        Fail(what);
    }
}

inline std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace fuzz
