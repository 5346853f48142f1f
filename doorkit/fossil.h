// The FOSSIL serial link: the things the door asks of the driver. The
// driver's transmit with wait takes a whole run and keeps the door's watch
// in its waits (doorkit/door_output registers it).
#pragma once

#include <cstdint>
#include <string_view>

bool FossilCheck();
void FossilDeinit();
std::uint16_t FossilStatus();
bool RemoteKeyReady();
bool CarrierPresent();
bool OutputEmpty();
std::uint8_t FossilReceive();
// Function 01h for a run of bytes, in order: the driver waits while its
// queue is full and, OUTBUFF unset, until what it wrote out before each
// byte has left it.
void FossilTransmit(std::string_view bytes);
// Queues the byte when the driver has room for it now; whether it did.
bool FossilTransmitNoWait(char ch);
