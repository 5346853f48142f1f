// The I/O layer's start-up and shut-down.
#pragma once

void KitStart();
void KitExit();
// DoorState and CallerInfo at their start values, the records' own, before
// anything of the call is read.
void KitStartValues();
void ReadOutBuff();
