/*
 * Builds records of 476 and 644 bytes over one shared 453-byte start, and compares that start
 * between two records. Both builders take the common bytes first, then grow the string with a
 * filler of their own and overwrite the known fields. Bytes past a text's length keep their old
 * content, so the comparison reads texts through TextAt and the rest byte by byte.
 */
#include "tests/harness/exitinfo_records.h"

#include <algorithm>

namespace harness {

namespace {

constexpr std::size_t TimeOffset = 453;

std::string CommonPart(ExitInfoFlags flags) {
    std::string r(453, '\0');
    for (std::size_t i = 0; i < r.size(); ++i) {
        r[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    }
    r[361] = static_cast<char>(flags.A);
    r[362] = static_cast<char>(flags.B);
    r[363] = static_cast<char>(flags.C);
    r[364] = static_cast<char>(flags.D);
    PutText(r, 420, 5, "abc"); // bytes 424 and 425 keep their filler
    PutText(r, 426, 8, "PASSWORD");
    return r;
}

} // namespace

void PutText(std::string& record, std::size_t offset, std::size_t max, std::string_view text) {
    // The replaced stretch is as long as the new one, so a record that already reaches offset +
    // len keeps its size and no later field moves.
    std::size_t len = std::min(text.size(), max);
    record[offset] = static_cast<char>(len);
    record.replace(offset + 1, len, text.substr(0, len));
}

std::string TextAt(std::string_view record, std::size_t offset) {
    auto len = static_cast<unsigned char>(record[offset]);
    return std::string(record.substr(offset + 1, len));
}

std::string RaExitInfo(ExitInfoFlags flags) {
    std::string r = CommonPart(flags);
    r.resize(476, '\x11');
    PutText(r, TimeOffset, 5, "14:05");
    r[459] = 0;
    r[475] = 0x5A;
    return r;
}

std::string QbbsExitInfo(ExitInfoFlags flags) {
    std::string r = CommonPart(flags);
    r.resize(644, '\x22');
    r[453] = 0x5A;
    r[454] = 0;
    for (int i = 0; i < 20; ++i) {
        std::string t = "TEXT" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1);
        // Length byte and 8 characters make a step of 9: the last text starts at 455 + 19 * 9 =
        // 626 and ends right before 635.
        PutText(r, 455 + static_cast<std::size_t>(i) * 9, 8, t);
    }
    PutText(r, 635, 8, "TAILTEXT");
    return r;
}

std::string CommonPartDiff(std::string_view a, std::string_view b) {
    if (a.size() < 453 || b.size() < 453) {
        return "record shorter than 453 bytes";
    }
    for (std::size_t i = 0; i < 453; ++i) {
        if (i == 420 || i == 426) {
            if (TextAt(a, i) != TextAt(b, i)) {
                return "text at " + std::to_string(i) + ": '" + TextAt(a, i) + "' vs '" +
                       TextAt(b, i) + "'";
            }
            // The loop's ++i takes the last step: 420 goes to 425, then 426, the next text; 426
            // goes to 434, then 435.
            i += i == 420 ? 5 : 8;
            continue;
        }
        if (a[i] != b[i]) {
            return "byte " + std::to_string(i) + ": " +
                   std::to_string(static_cast<unsigned char>(a[i])) + " vs " +
                   std::to_string(static_cast<unsigned char>(b[i]));
        }
    }
    return {};
}

} // namespace harness
