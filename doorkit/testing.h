// What tests and the fuzz targets reach of the door kit beyond the door's
// own calls.
#pragma once

#include "doorkit/drop_file.h"

#include <string_view>

// The reading of a DORINFO file, from its bytes held in memory.
void ReadDorInfoBytes(std::string_view bytes, DorInfoText& lines);
