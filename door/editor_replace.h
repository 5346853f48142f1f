// The oldstr/newstr replacement of the update commands ("/SU" and the edit
// menu's U).
#pragma once

#include "host/codec/bounded_text.h"

#include <cstdint>
#include <string_view>

// Reads the number of the line to update, after the command's prompt, and
// shows that line on a line of its own; 0 when the answer names no line.
std::int16_t PickLineToUpdate();

// Replaces the first oldstr of `target` by newstr, `oldNew` being oldstr/newstr.
void ReplaceText(Str255& target, std::string_view oldNew);
