// The program directory, made by the installer.
#pragma once

#include <string_view>

// Makes ProgramDrive + ":\" + dir (one level: missing parents are not made)
// and reports on screen whether it was made. A failure, an existing
// directory included, does not stop the installation.
void CreateProgramDir(std::string_view dir);
