/*
 * Holds the help text and hands it, with the version line, to the host layer's answerer for a
 * single argument. The exit code or its absence goes back unchanged to main, which ends on a code
 * and otherwise starts the dialogue.
 */
#include "installer/install_flags.h"

#include "host/base/standard_handles.h"

namespace {

// TOVRI_README is joined to the literals around it at compile time, so it must expand to a string
// literal, as TOVRI_VERSION must below.
constexpr std::string_view Help =
    "Usage: tovri4-install [--help | --version | --drop-file ...]\n"
    "Installs the tovri4 door: asks at the terminal on which drives and in which\n"
    "directories the door's program directory and the main BBS directory lie,\n"
    "makes the program directory and writes TOVRI.BAT and, where hosts run\n"
    "scripts, the launcher tovri.sh into the main BBS directory, tovri4.cfg into\n"
    "the program directory and, when none is there, an empty 476-byte\n"
    "exitinfo.bbs beside it.\n"
    "Drive X stands for the directory in DOS_DRIVE_X (DOS_DRIVE_C ...), or for /\n"
    "when that is unset.\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "  --drop-file door32|doorsys|chain [user] [line] [dorinfo]\n"
    "             read a host's drop file on standard input, as the launcher does\n"
    "\n"
    "Any other argument is ignored. The README gives each host's recipe:\n" TOVRI_README "\n";

} // namespace

// main passes the first argument only, and takes --drop-file for itself before it asks here.
std::optional<int> AnswerInstallerFlag(std::string_view argument) {
    return host::AnswerHelpOrVersion(argument, Help, "tovri4-install " TOVRI_VERSION "\n");
}
