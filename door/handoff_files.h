// tovri4.cfg and usernum.tvr: the gfiles directory and the caller's user
// number, each the first line of its file, read afresh by every reader.
#pragma once

#include "host/codec/bounded_text.h"

extern Str255 GfilesPath;
extern Str255 UserNumber;

// Reads GfilesPath from tovri4.cfg; returns the DOS error of the open.
[[nodiscard]] int TryReadGfilesPath();
// The same, a failure being a run-time error.
void ReadGfilesPath();
// Reads UserNumber from usernum.tvr, a failure being a run-time error.
void ReadUserNumber();
