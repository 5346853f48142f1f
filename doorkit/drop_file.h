// The drop files: DORINFOn.DEF and EXITINFO.BBS.
#pragma once

#include "host/base/exit_chain.h"
#include "host/codec/bounded_text.h"

#include <array>
#include <cstdint>
#include <string_view>

// Reads DORINFOn.DEF and EXITINFO.BBS from `path` (empty: the current
// directory) into CallerInfo, converting a 644-byte EXITINFO.BBS first.
// Returns only on success: a missing file or directory ends the door with
// exit code 5, 4 or 6, a file that cannot be read with a run-time error.
void LoadDropFile(char node, std::string_view path);

// "dorinfo1.def" for node 1 (exitinfo.bbs is doorkit/exitinfo's).
Str255 DorInfoName(char node);

// The first twelve lines of a DORINFO file; missing lines are empty, and so
// are the lines after host::HandedFileMaxBytes of it. A failure is a
// run-time error, told on standard error first.
using DorInfoText = std::array<Str255, 12>;
void ReadDorInfo(std::string_view name, DorInfoText& lines);
// The same reading; the DOS error of the step that failed (the open, a
// read or the close, in `op`), 0 when none did. `cut`, when given, tells
// whether the reading stopped at host::HandedFileMaxBytes.
[[nodiscard]] int TryReadDorInfo(std::string_view name, DorInfoText& lines, host::RunOp& op,
                                 bool* cut = nullptr);
// Fills the caller's fields from the lines.
void FillFromDorInfo(const DorInfoText& lines);

// Makes sure the directory exists (exit code 6 when it does not) and returns
// it with one trailing backslash; the current directory is left as it was.
Str255 CheckDropPath(std::string_view path);

// "X" for a set bit and "-" for a clear one, bit 0 leftmost.
Text<8> FlagText(std::uint8_t flags);

// A DORINFO number: leading blanks, then "+" or "-" and decimal digits, or
// "$" and hex digits, and nothing after them. Anything else, and a decimal
// value of 2147483648 or more, gives 0. The low 16 bits are kept.
std::uint16_t DropFileNumber(std::string_view text);
