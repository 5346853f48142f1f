// Whose the program's standard input and output are. They are the sysop's
// (the local console writes to standard output, the local keyboard reads
// standard input) unless the door's line is bound to stdio: then they are
// the caller's, the local console goes to standard error when that is
// another file (nowhere otherwise) and there is no local keyboard.
#pragma once

namespace host {

// Set once, at the start, before the console or the keyboard is used.
void GiveStandardStreamsToCaller();
bool StandardStreamsAreCallers();

} // namespace host
