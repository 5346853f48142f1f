// tovri4-install: writes TOVRI.BAT, tovri.sh and tovri4.cfg for the door.
#include "host/host_start.h"
#include "installer/installer.h"

#include <cstdlib>
#include <initializer_list>

int main() {
    // The installer has no line: a port binding meant for the door (stdio
    // would take the keyboard away) must not reach the host layer.
    for (const char* port : {"FOSSIL_COM1", "FOSSIL_COM2", "FOSSIL_COM3", "FOSSIL_COM4"}) {
        unsetenv(port);
    }
    host::StartHost();
    RunInstaller();
}
