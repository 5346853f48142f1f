// The launcher mode's record of one call, and how a call's set-up ends: a
// step that fails says why and ends it; after a hang-up or a stop nothing
// more starts and the call ends with 1, naming no cause (the step failed
// for the signal alone); the clean-up runs to its end whatever comes.
#pragma once

#include "host/launch/launch_system.h"

#include <string>

struct LaunchState {
    std::string name = "tovri4 --drop"; // what its lines begin with
    bool checking = false;              // --check: tovri4 --check in place of the door
    std::string program;                // the program directory
    std::string runs;                   // program/run
    std::string drop;                   // the drop-file directory, as given
    std::string dropFile;               // the one drop file named, "" for a directory
    std::string user;                   // the user number, "" or "-" for the drop file's
    std::string binding;                // the line's binding, "" for none given
    std::string log;                    // the log's name in the program directory
    std::string run;                    // this call's run directory, once made
    bool locking = false;               // the run directory has its lock (no keep mark)
    host::launch::FileLock runLock;     // held for as long as the launcher lives
    std::string hostExit;               // the host's EXITINFO.BBS, when it gave one
    bool ran = false;                   // the door was started
};

extern LaunchState Launch;

// Each step of the set-up starts only while no hang-up or stop has come.
void GoOn();
// A set-up step failed: the call ends with `code` and the reason `why`.
[[noreturn]] void Fail(int code, const std::string& why);
// The call's end: EXITINFO.BBS given back when the door ended by itself,
// the run directory removed, the exit code.
[[noreturn]] void Finish(int code);
