// EXITINFO.BBS in its two layouts: the 476-byte one the door works with
// ("RA 0.03 format") and the 644-byte one ("QuickBBS 2.64 format").
#pragma once

#include <string_view>

void ConvertExitInfoToRa(std::string_view fileName);
void ConvertExitInfoToQbbs(std::string_view fileName);
