// The sysop's local keyboard: standard input. On a terminal it is in raw
// mode for the run and the escape sequences of cursor and function keys
// arrive as the PC's extended keys (0, then the scan code) and the Backspace
// key's DEL as the PC's BS; raw mode is restored at every exit, fatal signals
// included. Otherwise its bytes are keys in order, and after its end no key
// is ever available.
#pragma once

#include <cstdint>

namespace host {

// Whether a key is waiting (never blocks).
bool LocalKeyAvailable();

// The next key, waiting for one; an extended key comes as 0 and, at the
// next call, its scan code.
std::uint8_t LocalReadKey();

// Standard input has ended (or there is no local keyboard) and no key is
// left: LocalReadKey would wait for ever.
bool LocalKeyboardEnded();

// Puts a terminal standard input in raw mode (restored at exit).
void KeyboardStart();

} // namespace host
