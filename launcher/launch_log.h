// LOG: a plain file of the program directory, and none of the files the
// door, the launcher or the installer use or run (whatever their case, or
// a hard link to one), takes standard error from here on. It is opened
// without following a link: a missing one is made new (never through a
// link put in its place), and the file opened is checked to be that very
// file, of one link alone; anything else ends the call with 6. A check
// only opens it: its findings show where it was started.
#pragma once

void OpenCallLog();
