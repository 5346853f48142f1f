// The I/O layer's start-up and shut-down, and its clock texts.
#pragma once

#include "host/bounded_text.h"

#include <cstdint>

extern std::uint16_t VideoSegment;
extern bool SnowCheck;
extern std::int32_t ExplodeDelay;

void KitStart();
void KitExit();
void DetectVideo();
bool IsEgaOrBetter();
void ReadOutBuff();
Text<20> LongDateText();
Text<10> ClockText();
