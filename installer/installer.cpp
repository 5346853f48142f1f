#include "installer/installer.h"

#include "doorkit/host/exit_chain.h"

// Filled in with the installer.
void RunInstaller() {
    host::Halt(0);
}
