// tovri4.cfg and usernum.tvr: the gfiles directory and the caller's user
// number, each the first line of its file, read afresh by every reader.
#pragma once

#include "host/base/exit_chain.h"
#include "host/base/problem_lines.h"
#include "host/codec/bounded_text.h"

#include <source_location>
#include <string>
#include <string_view>

extern Str255 GfilesPath;
extern Str255 UserNumber;

inline constexpr std::string_view ConfigName = "tovri4.cfg";

// Reads GfilesPath from tovri4.cfg and tells nobody: the DOS error and the
// step that failed (the open, the read or the close, in `op`).
[[nodiscard]] int ReadConfigLine(host::RunOp& op);
// Reads GfilesPath from tovri4.cfg; returns the DOS error of the open.
// Every failure is told on standard error (host/base/problem_lines).
[[nodiscard]] int TryReadGfilesPath();
// The same, a failure being a run-time error.
void ReadGfilesPath();
// Reads UserNumber from usernum.tvr, a failure being a run-time error.
void ReadUserNumber();

// The gfiles directory GfilesPath names, as an absolute host path.
std::string GfilesHostDir();
// Why a file under GfilesPath failed: the directory not there, or the
// file's own problem; GfileProblem tells it on standard error.
std::string GfileProblemText(std::string_view name, int dosError, host::FileUse use);
void GfileProblem(std::string_view name, int dosError, host::FileUse use);
// As host::Check, for a file under GfilesPath, told as GfileProblem tells.
void CheckGfile(int dosError, host::RunOp op, std::string_view name, host::FileUse use,
                std::source_location where = std::source_location::current());
