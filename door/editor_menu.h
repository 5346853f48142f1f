// The edit menu: one key per action on the whole message.
#pragma once

// Comes back when the caller saves (SaveNow) or goes on typing; its abort
// ends the door.
void EditMenu();

void ShowMenuHelp();
