// Terminals in raw mode for the run: the local keyboard's and the line's.
// Internal to the host layer.
//
// What a platform provides (host/base/<platform>/terminal_modes.cpp): the
// run's raw modes on a terminal device and its former modes back. Raw
// means each byte as it arrives, 8-bit clean, no echo, no line editing, no
// CR/LF translation, no signal or flow-control keys; speed, character
// size, parity and the flow control the terminal is asked for stay as
// they were. The keyboard's terminal also shows the local copy, so its
// output side stays as it was and it is never sent a stop byte; a line's
// bytes go out exactly as written. The former modes are kept in one table
// and come back when a terminal is restored, at an ordinary exit and, should
// a fatal signal end the program without the exit chain, before the signal
// takes its former course (a signal the host has ignored stays ignored).
#pragma once

#include "host/base/device.h"

namespace host::detail {

enum class RawFor : std::uint8_t { Keyboard, Line };

// The device's terminal in the run's raw modes (`d.rawSet` says so); nothing
// for a device that is no terminal, or whose modes are set already.
void MakeTerminalRaw(Device& d, RawFor use);

// Gives the terminal its former modes back at once (output still queued for
// it does not hold this up).
void RestoreTerminal(Device& d);

} // namespace host::detail
