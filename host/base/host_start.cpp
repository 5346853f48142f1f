#include "host/base/host_start.h"

#include "host/base/device.h"
#include "host/base/local_keyboard.h"
#include "host/base/process.h"
#include "host/base/signals.h"
#include "host/base/standard_streams.h"

namespace host {

namespace {

// A standard handle that the host left closed gets the null device, so that
// no file the program opens later lands on it and takes the local copy.
// Standard output gets it read-only: binding the local output then fails as
// it should.
void GuardStandardDescriptors() {
    using detail::StandardStream;
    for (StandardStream s :
         {StandardStream::Input, StandardStream::Output, StandardStream::Error}) {
        detail::Handle h = detail::StandardHandle(s);
        if (!detail::HandleOpen(h)) {
            detail::HoldOnNull(h, s == StandardStream::Error, true);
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
