// The FOSSIL serial link: the six things the door asks of the driver.
#pragma once

#include <cstdint>

bool FossilCheck();
void FossilDeinit();
std::uint16_t FossilStatus();
bool RemoteKeyReady();
bool CarrierPresent();
bool OutputEmpty();
std::uint8_t FossilReceive();
void DoorSendChar(char ch);
