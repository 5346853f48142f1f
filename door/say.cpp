#include "door/say.h"

#include "doorkit/door_io.h"

void Say(std::uint8_t colour, std::string_view text) {
    DoorWrite(0, colour, 0, Str255(text));
}

void SayLn(std::uint8_t colour, std::string_view text) {
    DoorWriteLn(0, colour, 0, Str255(text));
}

void AskKey(char& choice, std::string_view allowed) {
    for (;;) {
        auto key = static_cast<char>(DoorGetKey());
        if (key >= 'a' && key <= 'z') {
            key = static_cast<char>(key - 32);
        }
        if (allowed.find(key) != std::string_view::npos) {
            choice = key;
            SayLn(14, std::string_view(&choice, 1));
            return;
        }
    }
}

void PressAnyKey() {
    Say(14, "-");
    Say(10, "[");
    Say(11, "Press any key to continue");
    Say(10, "]");
    Say(14, "-");
    DoorGetKey();
    DoorNewLine();
}
