// Terminals in raw mode for the run: the local keyboard's and the line's.
// One table holds their former modes, which come back when a terminal is
// restored here, at an ordinary exit() and, should a fatal signal end the
// program without the exit chain, in the one handler of those signals,
// before the signal takes its former course. A signal the host has ignored
// stays ignored. Internal to the host layer.
#pragma once

#include <termios.h>

namespace host::detail {

// Turns `modes` into the run's raw modes: each byte as it arrives, 8-bit
// clean, no echo, no line editing, no CR/LF translation, no signal or
// flow-control keys. Speed, character size, parity and the flow control
// the terminal is asked for (hardware, or stop bytes sent to it) stay as
// they were. `outputProcessing` keeps the output side as it was (a
// keyboard whose terminal also shows the local copy); without it bytes go
// out exactly as written (a caller's line).
void MakeRaw(termios& modes, bool outputProcessing);

// Sets `raw` on the terminal `fd`, whose modes are `saved` now; false when
// the terminal does not take them.
bool SetRawModes(int fd, const termios& saved, const termios& raw);

// Gives the terminal `fd` its saved modes back at once (output still queued
// for it does not hold this up).
void RestoreModes(int fd);

} // namespace host::detail
