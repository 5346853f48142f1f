// The call's run directory under run/ in the program directory: run/ a
// real directory of this user's own (what a link there points at, a RAM
// disk or /tmp, is not ours to sweep), the leftovers of killed calls swept
// under run/'s lock, and this call's directory made afresh for this user
// alone, its lock held by the launcher and the door for as long as either
// lives. Without the lock a keep mark stands for it: such a directory is
// never swept.
#pragma once

// Ends the call with 6 and a reason naming what is wrong with run/.
void CheckRuns();
// The sweep (when run/'s lock can be had) and this call's run directory.
void SweepAndMake();
