// The sysop's answers to the installation dialogue, and the DOS paths that
// are made from them.
#pragma once

#include "host/codec/bounded_text.h"

#include <string>
#include <string_view>

// The drives the program and the main BBS directory may lie on.
inline constexpr std::string_view DriveLetters = "CDEFGH";

struct InstallAnswers {
    char ProgramDrive = 'C';
    Str255 ProgramDir; // as typed, without drive
    char MainBbsDrive = 'C';
    Str255 MainBbsDir; // as typed, without drive
};

// The answers of this run; asked anew after every N.
extern InstallAnswers Answers;

// Drive letter + ":\" + directory, the directory as given.
std::string FullPath(char drive, std::string_view dir);
