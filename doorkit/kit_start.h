// The I/O layer's start-up and shut-down.
#pragma once

#include <cstdint>

// Where the direct video layer's screen lies and whether it waits for the
// retrace; this host has one text screen without retrace (DetectVideo).
extern std::uint16_t VideoSegment;
extern bool SnowCheck;
// The pause factor of the exploding box.
extern std::int32_t ExplodeDelay;

void KitStart();
void KitExit();
// DoorState and CallerInfo at their start values, the records' own, before
// anything of the call is read.
void KitStartValues();
void DetectVideo();
void ReadOutBuff();
