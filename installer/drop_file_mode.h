// tovri4-install --drop-file FORMAT [user] [line] [dorinfo]: the reader
// that the launcher runs on a host's DOOR32.SYS, DOOR.SYS or CHAIN.TXT
// (FORMAT door32, doorsys or chain), given on standard input, in the run
// directory. It prints one line, the user number and the line binding the
// file gives, "-" for what was not asked for or is not there ("17
// telnet:5", "17 -"), and with `dorinfo` writes dorinfo1.def for the call
// into the current directory. Exit code 0; 5 when the file cannot be
// used, with what is wrong on the one line instead; 6 when dorinfo1.def
// cannot be written; 2 for a command line it does not take.
#pragma once

#include <string_view>
#include <vector>

int RunDropFileMode(const std::vector<std::string_view>& args);
