// Keys and lines the sysop types at the local keyboard.
//
// Standard input may end (a pipe or file that runs out, a terminal that
// hangs up); the installer then cannot go on, so every read that finds the
// input ended stops the installer with a report naming what it waited for.
#pragma once

#include "host/codec/bounded_text.h"

#include <string_view>

// The next key that, turned to upper case, is one of `allowed`; other keys
// (extended ones included) are ignored without echo. `awaited` names the
// answer for the report at the end of input.
char ReadAllowedKey(std::string_view allowed, std::string_view awaited);

// A line typed with echo, ended by Enter (CR, or LF from a file); Enter on
// an empty line is ignored, as a key outside the choices is. Backspace
// rubs out the last character (echoed as BS, blank, BS); other control keys
// are ignored; characters past the 255th are dropped.
Str255 ReadTypedLine(std::string_view awaited);
