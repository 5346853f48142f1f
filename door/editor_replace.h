// The oldstr/newstr replacement of the update commands.
#pragma once

#include "host/bounded_text.h"

#include <string_view>

// Replaces the first oldstr of `target` by newstr, `spec` being oldstr/newstr.
void ReplaceText(Str255& target, std::string_view spec);
