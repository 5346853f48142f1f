/*
 * Installs signal handling before starting the keyboard; at the end releases line, keyboard and
 * console in that order.
 */
#include "doorkit/host/host_start.h"

#include "doorkit/host/local_keyboard.h"
#include "doorkit/host/poll_sources.h"
#include "doorkit/host/signals.h"

namespace host {

void StartHost() {
    InstallSignals();
    KeyboardStart();
}

void FinishHost() {
    detail::LineRelease();
    detail::KeyboardRelease();
    detail::ConsoleRelease();
}

} // namespace host
