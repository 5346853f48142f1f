#include "host/base/host_start.h"

#include "host/base/descriptors.h"
#include "host/base/local_keyboard.h"
#include "host/base/signals.h"
#include "host/base/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

namespace host {

namespace {

// A standard descriptor that the host left closed gets /dev/null, so that no
// file the program opens later lands on it and takes the local copy. Standard
// output gets it read-only: binding the local output then fails as it should.
void GuardStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (!detail::DescriptorOpen(fd)) {
            detail::HoldOnNull(fd, fd == STDERR_FILENO ? O_WRONLY : O_RDONLY);
        }
    }
}

} // namespace

void StartHost(bool stdioForCaller) {
    GuardStandardDescriptors();
    if (stdioForCaller) {
        GiveStandardStreamsToCaller();
    }
    InstallSignals();
    KeyboardStart();
}

} // namespace host
