// The files the installer writes: TOVRI.BAT in the main BBS directory, its
// shell twin tovri.sh beside it, and tovri4.cfg in the program directory.
#pragma once

#include <string>

// DOS paths of the two files, from the answers.
std::string BatchFileName();
std::string ConfigFileName();

// Ten lines with CR LF, directories as typed.
std::string BatchFileText();
// The gfiles directory, one line with CR LF.
std::string ConfigFileText();

// Writes TOVRI.BAT, tovri.sh, then tovri4.cfg, each whole or not at all;
// shows nothing. A failure ends the installer as a run-time error with the
// DOS error number as exit code, so a failure on tovri4.cfg leaves the
// batch file complete.
void WriteInstallFiles();
