// The editor's slash commands, typed as lines of their own while a message
// is written.
#pragma once

#include "host/codec/bounded_text.h"

// Runs the command whose word the first three bytes of a typed line spell
// (letters in either case); a line that spells none is message text.
void CheckCommand(Str255& line);

void ShowCommandHelp();

// "/AL" and the edit menu's I: asks for a line number and inserts a typed
// line before it (nothing for a number out of range), then says "New line
// inserted"; false when the buffer is full and the insert was refused. The
// menu sets the local colour before the line is typed, "/AL" does not.
bool InsertLineByNumber(bool setLocalColor);
