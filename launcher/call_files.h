// The files of a call's run directory, fresh for each call so that nothing
// of an earlier one reaches it: the call's drop file, its user number, the
// EXITINFO.BBS (the host's, else the program directory's) and tovri4.cfg,
// and what a host's DOOR32.SYS, DOOR.SYS or CHAIN.TXT gives that the call
// lacks.
#pragma once

#include <string>

// Whether a file of that name is a drop file the launcher reads.
bool DropFileNamed(const std::string& name);

// Lays the run directory out; a file that cannot be used ends the call
// with 5, one that cannot be written with 6.
void LayOutRun();
