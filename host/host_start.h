// Start and finish of the host layer: signals, the local console and
// keyboard, and the terminal modes that must come back at every exit.
#pragma once

namespace host {

// Once, before anything else of the program runs.
void StartHost();

// After the exit chain: terminal modes restored, the line released.
// Safe to call more than once.
void FinishHost();

} // namespace host
