// The installation dialogue: where the door's files and the main BBS
// directory lie, then the program directory and the files the door needs.
#pragma once

// Runs the whole installation and ends the program (exit code 0 after a
// completed installation and after Q).
[[noreturn]] void RunInstaller();
