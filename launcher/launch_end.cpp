/*
 * Ends a call: the check before each set-up step and the failures all lead to Finish, where the
 * process exits.
 */
#include "launcher/launch_state.h"

#include "launcher/give_back.h"

#include <cstdlib>

using namespace host::launch;

LaunchState Launch;

void GoOn() {
    if (StopTaken() != Stop::None) {
        Finish(1);
    }
}

void Fail(int code, const std::string& why) {
    GoOn();
    SayError(Launch.name + ": " + why);
    Finish(code);
}

void Finish(int code) {
    IgnoreStopSignals();
    if (!Launch.run.empty()) {
        // Only a door that ended by itself has converted the file back.
        std::string exitInfo = Launch.run + "/exitinfo.bbs";
        if (Launch.ran && !Launch.hostExit.empty() && code < 128 && LookAt(exitInfo, true).file &&
            !GiveBack(exitInfo, Launch.hostExit)) {
            SayError(Launch.name + ": cannot give " + Launch.hostExit + " back");
        }
        // The removal comes last, since GiveBack still needs the exitinfo.bbs in this directory.
        RemoveTree(Launch.run);
    }
    std::exit(code);
}
