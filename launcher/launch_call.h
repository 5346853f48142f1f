// tovri4 --drop PATH: the launcher mode, one for every platform. It runs
// the door for one caller as TOVRI.BAT does, for a host of today: PATH is
// the host's drop-file directory (DORINFO<n>.DEF whatever its node and
// case, DOOR32.SYS, DOOR.SYS or CHAIN.TXT) or one drop file in it. Each call
// runs in a directory of its own under run/ in the program directory, with
// its own dorinfo1.def, exitinfo.bbs, tovri4.cfg and usernum.tvr, so that
// callers on several nodes never share a file; it goes when the door ends.
//
//   tovri4 --drop PATH [--user NUMBER] [--binding BINDING] [--log NAME]
//                      [--program-dir DIR] [--check] [--as NAME]
//
// An empty value is as if not given. --user gives the user number (else
// the drop file's), --binding the door's line as FOSSIL_COM1 (else
// DOOR32.SYS's), --log a file in the program directory that takes the
// call's standard error, appended to; --program-dir is the program
// directory (else the one this program is in); --check runs `tovri4
// --check` in the call's run directory in place of the door; --as is the
// name its own lines begin with (tovri.sh gives its own).
//
// Exit codes: the door's; 5 for a drop file that cannot be used; 6 for a
// set-up that failed, with a line saying why; 1 after a hang-up or a stop
// during the set-up; 2 for a command line it does not take.
#pragma once

#include <string_view>
#include <vector>

// Whether the arguments ask for the launcher mode.
bool LauncherModeAsked(const std::vector<std::string_view>& args);
// Runs the call; never returns.
[[noreturn]] void RunLauncherMode(const std::vector<std::string_view>& args);
