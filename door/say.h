// The main module's text and key helpers, used throughout the door.
#pragma once

#include "doorkit/door_output.h"
#include "host/codec/bounded_text.h"
#include "host/codec/pc_colors.h"

#include <cstdint>
#include <string_view>

// Text in a foreground colour on black, no blink; SayLn ends the line.
void Say(PcColor colour, std::string_view text);
void SayLn(PcColor colour, std::string_view text);
// The same gathered in a burst of output, which sends them.
void Say(OutputBurst& burst, PcColor colour, std::string_view text);
void SayLn(OutputBurst& burst, PcColor colour, std::string_view text);

// Waits until a key in `allowed` (upper-case letters) comes, stores it in
// `choice` and echoes it in yellow with a line end. Other keys are ignored.
void AskKey(char& choice, std::string_view allowed);

void PressAnyKey();

// A question of the editor on a line of its own: the text in `colour`, the
// local console's colour set to `localColour`, then AskKey for Y or N.
// True for Y.
bool AskYesNo(PcColor colour, std::string_view question, PcColor localColour);

// n in decimal, no blanks, a minus sign for negative values.
Str255 NumText(std::int16_t n);

// The foreground of the local console's own text attribute, which its
// clear-screen uses; nothing is sent, and text sent to the caller carries
// its own colour.
void SetLocalColor(PcColor n);
