// Line input with echo, and the proper-case text operation.
#pragma once

#include "host/codec/bounded_text.h"

#include <cstdint>
#include <string_view>

Str255 DoorInputLine(std::string_view mask, std::int16_t upper, std::int16_t maxLen);
Str255 ProperCase(std::string_view text);
