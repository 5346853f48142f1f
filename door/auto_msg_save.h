// The save of a new auto message, replacing auto.msg in the gfiles directory.
#pragma once

#include "host/codec/bounded_text.h"

#include <span>
#include <string_view>

// Writes the header and the lines, with a status text before and after.
void SaveAutoMessage(std::span<const Str255> lines);

// Shows the text for half a second, then wipes it out from right to left.
void FlashStatus(std::string_view text);
