// The console filter on any bytes: what it passes to the sysop's terminal
// holds no escape sequence but those a PC's ANSI driver acts on, whole; it
// passes bytes of the input only, in their order (a control byte inside a
// sequence goes ahead of it, as a terminal acts on it there); and text
// without ESC passes as it is.
#include "fuzz/fuzz_support.h"
#include "host/codec/console_filter.h"

#include <string>
#include <string_view>

namespace {

constexpr char Esc = 27;

bool Digits(std::string_view s) {
    return s.find_first_not_of("0123456789") == std::string_view::npos;
}

// The length of the passing sequence at the start of `s` (which begins
// with ESC), 0 when there is none: written apart from the filter, from the
// rule itself.
std::size_t PassingAt(std::string_view s) {
    if (s.size() < 3 || s[1] != '[') {
        return 0;
    }
    std::size_t end = s.find_first_not_of("0123456789;=?", 2);
    if (end == std::string_view::npos) {
        return 0;
    }
    std::string_view params = s.substr(2, end - 2);
    char final = s[end];
    if (params.size() > host::ConsoleFilter::MaxParameters + 1) {
        return 0;
    }
    if (!params.empty() && (params[0] == '=' || params[0] == '?')) {
        std::string_view mode = params.substr(1);
        if (mode.empty() || mode.size() > 3 || !Digits(mode) || (final != 'h' && final != 'l')) {
            return 0;
        }
        int n = std::stoi(std::string(mode));
        bool known = params[0] == '?' ? n == 7 : (n <= 7 || (n >= 13 && n <= 19));
        return known ? end + 1 : 0;
    }
    if (params.find_first_of("=?") != std::string_view::npos ||
        std::string_view("ABCDHfJKmsu").find(final) == std::string_view::npos) {
        return 0;
    }
    return end + 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Setup();
    std::string_view in = fuzz::Bytes(data, size);
    host::ConsoleFilter filter;
    std::string out;
    for (char c : in) {
        std::string_view passed = filter.Take(static_cast<std::uint8_t>(c));
        fuzz::Require(passed.size() <= host::ConsoleFilter::MaxPassed,
                      "more passed than a sequence");
        out += passed;
    }
    for (std::size_t i = out.find(Esc); i != std::string::npos; i = out.find(Esc, i)) {
        std::size_t n = PassingAt(std::string_view(out).substr(i));
        fuzz::Require(n > 0, "an escape sequence the driver does not act on passed");
        i += n;
    }
    // Only bytes of the input, in their order: the control bytes among
    // themselves, and everything else.
    for (bool controls : {true, false}) {
        auto ofKind = [controls](char c) {
            return (static_cast<unsigned char>(c) < 0x20 && c != Esc) == controls;
        };
        std::size_t at = 0;
        for (char c : out) {
            if (!ofKind(c)) {
                continue;
            }
            while (at < in.size() && (in[at] != c || !ofKind(in[at]))) {
                ++at;
            }
            fuzz::Require(at < in.size(), "a byte passed that was not in the input");
            ++at;
        }
    }
    if (in.find(Esc) == std::string_view::npos) {
        fuzz::Require(out == in, "text without ESC changed");
    }
    return 0;
}
