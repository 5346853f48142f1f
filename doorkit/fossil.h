// The FOSSIL serial link: the things the door asks of the driver. Sending
// a byte to the caller (DoorSendChar, doorkit/door_output) waits with the
// watch kept; the driver itself is only asked to take a byte without
// waiting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

bool FossilCheck();
void FossilDeinit();
std::uint16_t FossilStatus();
bool RemoteKeyReady();
bool CarrierPresent();
bool OutputEmpty();
std::uint8_t FossilReceive();
// Queues the byte when the driver has room for it now; whether it did.
bool FossilTransmitNoWait(char ch);
// Queues the bytes from the first on as far as the driver has room for
// them now; how many it queued.
std::size_t FossilWriteBlock(std::string_view bytes);
