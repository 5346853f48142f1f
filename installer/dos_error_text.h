// Plain words for the DOS error numbers a file write can end with.
#pragma once

#include <string>

std::string DosErrorText(int dosError);
