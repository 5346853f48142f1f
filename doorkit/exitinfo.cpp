#include "doorkit/exitinfo.h"

// Filled in with the conversions.
void ConvertExitInfoToRa(std::string_view) {}
void ConvertExitInfoToQbbs(std::string_view) {}
