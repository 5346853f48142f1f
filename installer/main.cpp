// tovri4-install: writes TOVRI.BAT, tovri.sh and tovri4.cfg for the door.
#include "host/base/host_start.h"
#include "installer/installer.h"

int main() {
    // The installer has no line: standard input and output are the sysop's
    // keyboard and console, whatever the door's line is bound to.
    host::StartHost(false);
    RunInstaller();
}
