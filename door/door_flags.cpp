/*
 * Turns one argument into an exit code, or into an empty optional when the door should run. The
 * check mode is tried first and runs CheckNode; whatever else arrives goes to
 * host::AnswerHelpOrVersion together with the usage text and the version line. Nothing is stored
 * between calls.
 */
#include "door/door_flags.h"

#include "door/node_check.h"
#include "host/base/standard_handles.h"

namespace {

// TOVRI_README is joined to the neighbouring literals at compile time, so the macro has to expand
// to a string literal.
constexpr std::string_view Help =
    "Usage: tovri4 [--check | --help | --version]\n"
    "The auto-message door. A host starts it with no arguments, for one caller,\n"
    "in a directory holding dorinfo1.def, exitinfo.bbs and tovri4.cfg: the\n"
    "launcher tovri.sh that tovri4-install writes lays that out for each call.\n"
    "FOSSIL_COM1 to FOSSIL_COM4 bind the caller's line (fd:N, telnet:N,\n"
    "tcp:HOST:PORT, stdio, off or a device path).\n"
    "\n"
    "  or:  tovri4 --drop PATH [--user NUMBER] [--binding BINDING] [--log NAME]\n"
    "                          [--program-dir DIR] [--check]\n"
    "The launcher: runs the door for one caller in a run directory of its own\n"
    "under run/ in the program directory (this program's, or DIR), laid out from\n"
    "the host's drop file PATH (DORINFO<n>.DEF, DOOR32.SYS, DOOR.SYS or\n"
    "CHAIN.TXT) or the newest in the directory PATH. NUMBER and BINDING stand in\n"
    "for what the drop file gives; NAME is a file in the program directory that\n"
    "takes the call's standard error; --check runs tovri4 --check there instead.\n"
    "tovri.sh runs this mode.\n"
    "\n"
    "  --check    look at the current directory and the bindings as the door\n"
    "             would use them, one line per finding; exit 0 when the door\n"
    "             would serve a call, 1 otherwise. Opens no line, writes no file.\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "Any other argument is ignored. The README tells the exit codes and what\n"
    "the door says on standard error: " TOVRI_README "\n";

} // namespace

// CheckNode's number is wrapped in the optional, so a result of 0 still counts as answered. A
// caller must test whether a value is present, not whether it is non-zero.
std::optional<int> AnswerFlag(std::string_view argument) {
    if (argument == "--check") {
        return CheckNode();
    }
    return host::AnswerHelpOrVersion(argument, Help, "tovri4 " TOVRI_VERSION "\n");
}
