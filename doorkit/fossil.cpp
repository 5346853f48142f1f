#include "doorkit/fossil.h"

#include "doorkit/caller_info.h"
#include "doorkit/door_state.h"
#include "host/line_driver.h"
#include "host/waiting.h"

bool FossilCheck() {
    DoorState.FossilPresent = host::LineInitialize(CallerInfo.ComPort);
    return DoorState.FossilPresent;
}

void FossilDeinit() {
    host::LineDeinitialize(CallerInfo.ComPort);
    DoorState.FossilPresent = false;
}

std::uint16_t FossilStatus() {
    return host::LineStatus(CallerInfo.ComPort);
}

bool RemoteKeyReady() {
    return (FossilStatus() & host::LineDataReady) != 0;
}

bool CarrierPresent() {
    return (FossilStatus() & host::LineCarrier) != 0;
}

bool OutputEmpty() {
    return (FossilStatus() & host::LineOutputEmpty) != 0;
}

std::uint8_t FossilReceive() {
    return host::LineReceive(CallerInfo.ComPort);
}

void DoorSendChar(char ch) {
    if (!DoorState.OutBuffered) {
        // Each byte waits until the one before has left; a dropped carrier
        // ends the wait, since nothing will drain then. The wait wakes when
        // the line takes bytes or hangs up. Both come from one status: read
        // apart, the queue could drain between them and leave the wait with
        // nothing to wake it.
        for (;;) {
            std::uint16_t status = FossilStatus();
            if ((status & host::LineOutputEmpty) != 0 || (status & host::LineCarrier) == 0) {
                break;
            }
            host::WaitForEvents(0, 60000);
        }
    }
    host::LineTransmit(CallerInfo.ComPort, static_cast<std::uint8_t>(ch));
}
