// tovri4-install: writes TOVRI.BAT and tovri4.cfg for the door.
#include "doorkit/host/host_start.h"
#include "installer/installer.h"

int main() {
    host::StartHost();
    RunInstaller();
}
