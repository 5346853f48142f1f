// The drop files: DORINFOn.DEF and EXITINFO.BBS.
#pragma once

#include "doorkit/host/bounded_text.h"

#include <cstdint>
#include <string_view>

void LoadDropFile(char node, std::string_view path);
Str255 CheckDropPath(std::string_view path);
bool FileExists(std::string_view fileName);
std::uint32_t FileSizeOf(std::string_view fileName);
Text<8> FlagText(std::uint8_t flags);
