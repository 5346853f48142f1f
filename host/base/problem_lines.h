// Lines on standard error that tell the sysop what in a node's set-up keeps
// the door from serving a call: a drop file or configuration file missing
// or unreadable, a port without a usable binding. They come on top of the
// door's own texts on the console, which stay as they are: a line is
// written only where standard error is a file of its own, apart from the
// console (standard output) and from the caller's standard streams, or,
// under stdio, where the console is standard error, a file or a pipe: the
// host's log of the call.
#pragma once

#include "host/base/exit_chain.h"

#include <source_location>
#include <string>
#include <string_view>

namespace host {

// What was being done with a file when it failed.
enum class FileUse { Find, Read, Write };

// The problem with the file a DOS name names, for the DOS error the use
// ended with, naming the file as the door spells it and the absolute host
// directory it was looked for in: "dorinfo1.def not found in /srv/node1",
// "cannot search /srv/node1 for dorinfo1.def: too many open files (the
// descriptor limit is 5)", "sysop.log in /srv/bbs cannot be written:
// access denied".
// A name on a drive without its DOS_DRIVE_X says so too (WithUnsetDrive).
std::string FileProblem(std::string_view dosName, int dosError, FileUse use);

// The text, and where `dosPath` is on a drive whose DOS_DRIVE_X is unset,
// UnsetDriveNote's words in brackets after it: "... does not exist: /BBS
// (C: has no DOS_DRIVE_C, so C:\BBS is /BBS)".
std::string WithUnsetDrive(std::string text, std::string_view dosPath);

// Whether the lines are written: standard error is apart from standard
// output (the console, or under stdio the caller), and under stdio, where
// standard error is the console, it is a file or a pipe, not a terminal.
bool ProblemLinesWritten();

// "tovri4: " + text, one line on standard error where it is apart; the
// console's bytes so far are written out first.
void ProblemLine(std::string_view text);

// As host::Check, for a file the sysop provides: a failure is told on
// standard error (ProblemLine of FileProblem) before it ends the program
// as a run-time error.
void CheckFile(int dosError, RunOp op, std::string_view name, FileUse use,
               std::source_location where = std::source_location::current());

} // namespace host
