// The files of a run directory that the launcher tovri.sh lays out for a
// call, told by the directories the sysop keeps them in: the run directory
// is gone by the time anyone reads a line naming it. The launcher names the
// host's drop-file directory and the program directory in TOVRI4_DROPDIR
// and TOVRI4_PROGRAM_DIR.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

// Where the launcher took the file a bare DOS name names from, in the
// order it looks: the drop-file directory for the drop file
// (dorinfo1.def), the drop-file directory and then the program directory
// for exitinfo.bbs, the program directory for tovri4.cfg; empty for any
// other name, a name with a directory, or a program the launcher did not
// start.
std::vector<std::string> LaunchedFrom(std::string_view dosName);

// Whether the name is the drop file the launcher gives the door.
bool IsLaunchedDropFile(std::string_view dosName);

// The directory a line names for a file: the first of LaunchedFrom that
// holds it (the first of them when none does), else the absolute host
// directory it is looked for in.
std::string DirectoryShown(std::string_view dosName);

} // namespace host
