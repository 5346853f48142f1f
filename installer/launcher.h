// tovri.sh: the POSIX shell twin of TOVRI.BAT, for hosts that run on this
// system: it runs the door's launcher mode (tovri4 --drop), which takes the
// same steps for one caller on the mapped host paths, each call in a run
// directory of its own under the program directory.
#pragma once

#include <string>

struct LauncherPaths {
    std::string ProgramDir; // absolute host path of the program directory
    char GfilesDrive = 'C'; // the drive of tovri4.cfg's gfiles directory
    bool GfilesDriveMapped = false;
    std::string GfilesDriveDir; // DOS_DRIVE_X of that drive, absolute
    std::string DoorFile;       // the door installed beside this installer, absolute
};

// Beside TOVRI.BAT, in the main BBS directory (a DOS path).
std::string LauncherName();

// The paths of this installation, as the installer's environment maps them.
LauncherPaths CurrentLauncherPaths();

// The script: every path a single shell word, whatever it holds.
std::string LauncherText(const LauncherPaths& paths);
