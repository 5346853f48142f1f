// The files of a run directory that the launcher (tovri4 --drop) lays out for a
// call, told by the directories the sysop keeps them in: the run directory
// is gone by the time anyone reads a line naming it. The launcher names the
// host's drop-file directory and the program directory in TOVRI4_DROPDIR
// and TOVRI4_PROGRAM_DIR.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

// The directories the launcher takes a run directory's files from.
enum class LaunchDir : unsigned char { Drop, Program };

// Where the launcher takes the run directory's file `runName`
// (dorinfo1.def, exitinfo.bbs, tovri4.cfg, whatever its case) from, in the
// order it looks: the host's drop file from the drop-file directory, the
// host's EXITINFO.BBS there and else the program directory's, tovri4.cfg
// from the program directory. Empty for any other name.
std::vector<LaunchDir> LaunchOrigins(std::string_view runName);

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
