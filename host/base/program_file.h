// Where the running program's file is on the host, for a program that
// writes a script which is to find it again.
//
// What a platform provides (host/base/<platform>/program_file.cpp): the
// path the system tells for the running program.
#pragma once

#include <string>

namespace host {

// The absolute host path of the running program, "" where the system does
// not tell it.
std::string ProgramFile();

} // namespace host
