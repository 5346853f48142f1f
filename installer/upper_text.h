// Directory names as the installer shows them on screen.
#pragma once

#include "host/bounded_text.h"

#include <string_view>

// The text with a-z turned to A-Z and every other byte unchanged.
Str255 UpperText(std::string_view text);
