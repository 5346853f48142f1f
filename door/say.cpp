/*
 * Puts the door's coloured text and its key questions on top of the door kit's output and input.
 * The Say and SayLn forms differ in whether the text goes out at once or waits in a burst for its
 * Send. AskYesNo builds on AskKey, which reads keys until one fits.
 */
#include "door/say.h"

#include "doorkit/door_io.h"
#include "doorkit/door_keys.h"
#include "doorkit/door_output.h"
#include "host/base/local_console.h"
#include "host/codec/letter_case.h"

#include <string>

void Say(PcColor colour, std::string_view text) {
    DoorWrite(ColorAttr{Black, colour, 0}, text); // cut at 255 there
}

void SayLn(PcColor colour, std::string_view text) {
    DoorWriteLn(ColorAttr{Black, colour, 0}, text);
}

void Say(OutputBurst& burst, PcColor colour, std::string_view text) {
    burst.Write(ColorAttr{Black, colour, 0}, text);
}

void SayLn(OutputBurst& burst, PcColor colour, std::string_view text) {
    burst.Write(ColorAttr{Black, colour, 0}, text, LineEnd::CrLf);
}

void AskKey(char& choice, std::string_view allowed) {
    for (;;) {
        // The key is raised to upper case before the search, so 'y' matches "YN" and is stored and
        // echoed as 'Y'.
        char key = UpCase(static_cast<char>(DoorGetKey()));
        if (allowed.find(key) != std::string_view::npos) {
            choice = key;
            SayLn(Yellow, std::string_view(&choice, 1));
            return;
        }
    }
}

void PressAnyKey() {
    OutputBurst prompt;
    Say(prompt, Yellow, "-");
    Say(prompt, LightGreen, "[");
    Say(prompt, LightCyan, "Press any key to continue");
    Say(prompt, LightGreen, "]");
    Say(prompt, Yellow, "-");
    // The burst has to be sent before the wait, or the caller would be asked for a key without
    // seeing the prompt.
    prompt.Send();
    DoorGetKey();
    DoorNewLine();
}

bool AskYesNo(PcColor colour, std::string_view question, PcColor localColour) {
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

void SetLocalColor(PcColor n) {
    // Only the low four bits change: 0x1E with colour 7 becomes 0x17, and the background stays.
    host::LocalTextAttr = static_cast<std::uint8_t>((host::LocalTextAttr & 0xF0) | (n & 0x0F));
}
