// The message editor: W in the main menu. Line after line is typed and
// stored, slash commands and the edit menu work on the message, and the
// save hands it to auto.msg.
#pragma once

// Returns to the main menu after a save; an abort ends the door.
void WriteAutoMessage();
// A new message begins: no lines yet, no word carried into the first.
void StartNewMessage();
