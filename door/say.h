// The main module's text and key helpers, used throughout the door.
#pragma once

#include <cstdint>
#include <string_view>

// Text in a foreground colour on black, no blink; SayLn ends the line.
void Say(std::uint8_t colour, std::string_view text);
void SayLn(std::uint8_t colour, std::string_view text);

// Waits until a key in `allowed` (upper-case letters) comes, stores it in
// `choice` and echoes it in yellow with a line end. Other keys are ignored.
void AskKey(char& choice, std::string_view allowed);

void PressAnyKey();
