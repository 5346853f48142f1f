// The files the installer writes: TOVRI.BAT in the main BBS directory, its
// shell twin tovri.sh beside it, and tovri4.cfg in the program directory
// with an empty EXITINFO.BBS record when none is there.
#pragma once

#include <string>

// DOS paths of the files, from the answers.
std::string BatchFileName();
std::string ConfigFileName();
std::string ExitInfoFileName();

// Ten lines with CR LF, directories as typed.
std::string BatchFileText();
// The gfiles directory, one line with CR LF.
std::string ConfigFileText();

// Writes TOVRI.BAT, tovri4.cfg, exitinfo.bbs (476 zero bytes, only when no
// file of that name is there) and last tovri.sh, each whole or not at all;
// shows nothing. A failure ends the installer as a run-time error with the
// DOS error number as exit code, so a failure on tovri4.cfg leaves the
// batch file complete and an earlier tovri.sh as it was.
void WriteInstallFiles();
