#include "installer/console_keys.h"

#include "host/base/dos_error.h"
#include "host/base/exit_chain.h"
#include "host/base/local_console.h"
#include "host/base/local_keyboard.h"
#include "host/base/waiting.h"
#include "host/codec/letter_case.h"

#include <cstdint>
#include <string>

namespace {

constexpr std::uint8_t ExtendedKey = 0;
constexpr std::uint8_t Backspace = 8;
constexpr std::uint8_t Rubout = 127; // what a terminal's backspace key sends
constexpr std::uint8_t Enter = 13;
constexpr std::uint8_t LineFeed = 10;

[[noreturn]] void InputEnded(std::string_view awaited) {
    std::string detail = "standard input ended while waiting for ";
    detail += awaited;
    host::RunError(host::DosReadPastEnd, host::RunOp::Read, detail);
}

// The next key; the keyboard's own read would wait for ever once the input
// has ended, so the end is looked for before every wait.
std::uint8_t AwaitKey(std::string_view awaited) {
    for (;;) {
        if (host::LocalKeyAvailable()) {
            return host::LocalReadKey();
        }
        if (host::LocalKeyboardEnded()) {
            InputEnded(awaited);
        }
        host::WaitForEvents(host::WaitKeyboard, -1);
    }
}

} // namespace

char ReadAllowedKey(std::string_view allowed, std::string_view awaited) {
    for (;;) {
        std::uint8_t key = AwaitKey(awaited);
        if (key == ExtendedKey) {
            AwaitKey(awaited); // its scan code could pass for a letter
            continue;
        }
        char upper = UpCase(static_cast<char>(key));
        if (allowed.find(upper) != std::string_view::npos) {
            return upper;
        }
    }
}

Str255 ReadTypedLine(std::string_view awaited) {
    Str255 line;
    for (;;) {
        std::uint8_t key = AwaitKey(awaited);
        if (key == Enter || key == LineFeed) {
            if (line.empty()) {
                continue; // no answer: the directory would be the drive's root
            }
            host::LocalWrite("\r\n");
            return line;
        }
        if (key == ExtendedKey) {
            AwaitKey(awaited);
        } else if (key == Backspace || key == Rubout) {
            if (!line.empty()) {
                line.pop_back();
                host::LocalWrite("\b \b");
            }
        } else if (key >= 32 && !line.full()) {
            line.push_back(static_cast<char>(key));
            host::LocalWrite(static_cast<char>(key));
        }
    }
}
