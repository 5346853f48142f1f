// tovri4 --check: the current directory and the port bindings looked at as
// the door would use them for a call, so that a sysop sees what is wrong
// before a caller does.
#pragma once

// Prints one line per finding on standard output, each naming host paths:
// "ok: ...", "note: ..." (the door goes on, perhaps not as meant) or
// "problem: ..." (the call would fail), then a summary. Returns the exit
// code: 0 when the door would serve a call here, 1 otherwise. It reads the
// files the door reads, through the same calls, and never writes a file or
// opens the line.
int CheckNode();
