// tovri4-install: writes TOVRI.BAT, tovri.sh and tovri4.cfg for the door;
// with --drop-file, the launcher's reader of a host's drop file.
#include "host/base/dos_files.h"
#include "host/base/host_start.h"
#include "installer/drop_file_mode.h"
#include "installer/install_flags.h"
#include "installer/installer.h"

#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    if (argc >= 2 && std::string_view(argv[1]) == "--drop-file") {
        return RunDropFileMode(std::vector<std::string_view>(argv + 2, argv + argc));
    }
    if (argc > 1) {
        if (auto code = AnswerInstallerFlag(argv[1])) {
            return *code;
        }
    }
    // The installer has no line: standard input and output are the sysop's
    // keyboard and console, whatever the door's line is bound to.
    host::StartHost(false);
    // Another local user must not be able to change the launcher, or put a
    // program of theirs where the launcher looks for one.
    host::KeepNewFilesFromOthers();
    RunInstaller();
}
