/*
 * Reads a line from the caller key by key with echo, and puts text into proper case. DoorInputLine
 * takes each key from DoorGetKey, and ClassOf decides whether it ends the line, rubs out, is
 * stored or is dropped. The loop leaves only on CR; a hang-up or timeout met while waiting for a
 * key ends the process instead.
 */
#include "doorkit/door_input_line.h"

#include "doorkit/door_io.h"
#include "doorkit/door_keys.h"
#include "doorkit/door_output.h"
#include "host/codec/letter_case.h"

namespace {

enum class KeyClass { Ignored, RubOut, End, Text };

KeyClass ClassOf(std::uint8_t key) {
    if (key == 8 || key == 16 || key == 127) {
        return KeyClass::RubOut;
    }
    if (key == 13) {
        return KeyClass::End;
    }
    if (key == 7 || key == 10 || key == 11 || key == 12 || (key >= 29 && key <= 126)) {
        return KeyClass::Text;
    }
    return KeyClass::Ignored; // 1-6, 9, 14, 15, 17-28, 128-255
}

void EchoInCurrentColor(char c) {
    DoorWrite(DoorState.CurrentColor, std::string_view(&c, 1));
}

} // namespace

Str255 DoorInputLine(std::string_view mask, std::int16_t upper, std::int16_t maxLen) {
    Str255 line;
    for (;;) {
        std::uint8_t key = DoorGetKey();
        // The flag stays set until the next DoorGetKey, so an extended key's second code is
        // dropped here: local Up gives 0 and 72, and 72 must not be stored as "H".
        while (DoorState.ExtendedKey) {
            key = DoorGetKey();
        }
        KeyClass kind = ClassOf(key);
        if (kind == KeyClass::End) {
            break;
        }
        if (kind == KeyClass::RubOut) {
            if (!line.empty()) {
                line.pop_back();
                DoorBackChar(' ');
            }
        } else if (kind == KeyClass::Text) {
            char c = static_cast<char>(key);
            if (upper == 1) {
                c = UpCase(c);
            }
            // A full line answers with the bell and still waits for CR. With maxLen 3 the fourth
            // text key is refused; a negative maxLen matches no size, which leaves the limit of
            // 254.
            if (static_cast<int>(line.size()) == maxLen || line.size() >= 254) {
                EchoInCurrentColor(Bel);
            } else {
                line += c;
                // Only the echo is masked, with the mask's first character; the line keeps the
                // real key.
                EchoInCurrentColor(mask.empty() ? c : mask[0]);
            }
        }
    }
    DoorNewLine();
    return line;
}

Str255 ProperCase(std::string_view text) {
    Str255 s(text);
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Looking back at s[i - 1] works although it has been changed already, since blanks and
        // hyphens have no case: "mary-ann SMITH" gives "Mary-Ann Smith".
        bool wordStart = i == 0 || s[i - 1] == ' ' || s[i - 1] == '-';
        s[i] = wordStart ? UpCase(s[i]) : LowCase(s[i]);
    }
    return s;
}
