// The stop signals: SIGHUP, SIGTERM, SIGINT and SIGQUIT end the program as a
// lost carrier, through the exit chain; SIGPIPE and SIGXFSZ never kill it.
//
// What a platform provides (host/base/<platform>/signals.cpp): the signals
// or events of its own that stop a program (a console's close, a logoff)
// taken so that they set the stop event the one wait watches
// (host/base/system_wait) and HangupPending tells; nothing that the host
// has ignored is taken.
#pragma once

namespace host {

// SIGINT and SIGQUIT that the host has ignored (as shells do for the jobs
// they start in the background) stay ignored.
void InstallSignals();

// A hang-up signal has come.
bool HangupPending();

// Ends the program with exit code 1 (lost carrier) when a hang-up signal has
// come and the program is not already ending.
void CheckHangup();

} // namespace host
