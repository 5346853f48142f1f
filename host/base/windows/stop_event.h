// What the console's control events leave for the rest of the Windows
// platform. Internal to it.
#pragma once

#include <windows.h>

namespace host::detail {

// The event a control event sets, for the one wait; null before
// InstallSignals.
HANDLE StopEvent();

} // namespace host::detail
