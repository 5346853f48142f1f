// Key input with the carrier, time-limit and inactivity watch.
#pragma once

#include <cstdint>

std::uint8_t DoorGetKey();
void CheckWatch();
void MinuteTick();
std::uint8_t ReadAnyKey();
