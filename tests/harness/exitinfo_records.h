// EXITINFO.BBS records with known field values, built in the tests rather
// than kept as opaque binary files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace harness {

// The caller's flag bytes A to D at 361 to 364.
struct ExitInfoFlags {
    std::uint8_t A = 0x01;
    std::uint8_t B = 0x80;
    std::uint8_t C = 0x05;
    std::uint8_t D = 0xFF;
};

// A 476-byte record: every byte of the common part set to a known value,
// texts at 420 and 426 of lengths 3 and 8 with bytes beyond the length
// filled, 14:05 at 453, byte 0x5A at 475.
std::string RaExitInfo(ExitInfoFlags flags = {});

// A 644-byte record with the same common part, 0x5A at 453, 0 at 454, the
// twenty texts at 455 to 626 holding "TEXT01" to "TEXT20" and "TAILTEXT" at 635.
std::string QbbsExitInfo(ExitInfoFlags flags = {});

// A text field of at most `max` characters at `offset`: its length byte and
// the characters in use.
std::string TextAt(std::string_view record, std::size_t offset);
void PutText(std::string& record, std::size_t offset, std::size_t max, std::string_view text);

// The common part (offsets 0 to 452) compared field by field: numbers and
// bytes exactly, texts by length and the characters in use. Empty when the
// same, else a description of the first difference.
std::string CommonPartDiff(std::string_view a, std::string_view b);

} // namespace harness
