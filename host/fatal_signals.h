// The fatal signals that end the program without the exit chain. A part of
// the host layer that leaves a terminal in raw mode catches them so that
// the terminal gets its modes back first.
#pragma once

#include <csignal>
#include <cstddef>
#include <iterator>

namespace host::detail {

inline constexpr int FatalSignals[] = {SIGINT, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
inline constexpr std::size_t FatalSignalCount = std::size(FatalSignals);

// Puts `handler` on each fatal signal, keeping the action that was there in
// `former` (same order as FatalSignals). A signal the host has ignored
// stays ignored.
void CatchFatalSignals(void (*handler)(int), struct sigaction (&former)[FatalSignalCount]);

} // namespace host::detail
