#include "door/say.h"

#include "doorkit/door_io.h"
#include "host/base/local_console.h"
#include "host/codec/letter_case.h"

#include <string>

void Say(std::uint8_t colour, std::string_view text) {
    DoorWrite(0, colour, 0, Str255(text));
}

void SayLn(std::uint8_t colour, std::string_view text) {
    DoorWriteLn(0, colour, 0, Str255(text));
}

void AskKey(char& choice, std::string_view allowed) {
    for (;;) {
        char key = UpCase(static_cast<char>(DoorGetKey()));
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

bool AskYesNo(std::uint8_t colour, std::string_view question, std::uint8_t localColour) {
    DoorNewLine();
    Say(colour, question);
    SetLocalColor(localColour);
    char answer = ' ';
    AskKey(answer, "YN");
    return answer == 'Y';
}

Str255 NumText(std::int16_t n) {
    return Str255(std::to_string(n));
}

void SetLocalColor(std::uint8_t n) {
    host::LocalTextAttr = static_cast<std::uint8_t>((host::LocalTextAttr & 0xF0) | (n & 0x0F));
}
