// The clock as texts, from the host's clock at the moment of the call: the
// I/O layer's ClockText and LongDateText, and the door's TimeText and
// DateText with their TwoDigits.
#pragma once

#include "host/codec/bounded_text.h"

#include <cstdint>

// n in decimal, at least two digits: a single digit gets a leading "0".
Str255 TwoDigits(std::uint16_t n);

// The time of day, HH:MM:SS (09:05:03).
Str255 TimeText();
// The date, MM-DD-YY (02-03-93).
Str255 DateText();

// The time of day as TimeText gives it, at most 10 characters.
Text<10> ClockText();
// The date with the names of the day and the month: Sat, Dec 21, 2024.
Text<20> LongDateText();
