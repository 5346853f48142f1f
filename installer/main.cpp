// tovri4-install: writes TOVRI.BAT, tovri.sh and tovri4.cfg for the door.
#include "host/base/host_start.h"
#include "installer/install_flags.h"
#include "installer/installer.h"

int main(int argc, char** argv) {
    if (argc > 1) {
        if (auto code = AnswerInstallerFlag(argv[1])) {
            return *code;
        }
    }
    // The installer has no line: standard input and output are the sysop's
    // keyboard and console, whatever the door's line is bound to.
    host::StartHost(false);
    RunInstaller();
}
