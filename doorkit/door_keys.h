// Key input with the carrier, time-limit and inactivity watch.
#pragma once

#include <cstdint>

std::uint8_t DoorGetKey();
void CheckWatch();
void MinuteTick();
std::uint8_t ReadAnyKey();
// Blocks until the line or the local console may take more output (or the
// next minute begins), then runs the watch in remote mode: a caller or a
// console that stops reading cannot hold the door past its time.
void WaitForOutputRoom();
