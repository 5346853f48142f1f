/*
 * Passes the door's serial operations to the host line driver, reading the port from
 * CallerInfo.ComPort at every call. The caller record must therefore hold its port before
 * FossilCheck runs and keep it until FossilDeinit, which releases whichever port stands there
 * then. Those two keep DoorState.FossilPresent; the other calls do not consult it.
 */
#include "doorkit/fossil.h"

#include "doorkit/caller_info.h"
#include "doorkit/door_io.h"
#include "host/base/problem_lines.h"
#include "host/line/line_binding.h"
#include "host/line/line_driver.h"

bool FossilCheck() {
    // The port is initialized for a local caller too; only the notice about its binding is left
    // out then.
    DoorState.FossilPresent = host::LineInitialize(CallerInfo.ComPort);
    // A caller on a port with nothing attached would find only a lost
    // carrier; the sysop is told which variable binds it.
    if (!CallerInfo.LocalMode && host::LineBinding(CallerInfo.ComPort).empty()) {
        host::ProblemLine(host::JudgeBinding(CallerInfo.ComPort).text);
    }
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
    // The status word is fetched anew here and in OutputEmpty, so their answers may come from
    // different moments.
    return (FossilStatus() & host::LineDataReady) != 0;
}

bool CarrierPresent() {
    return host::LineCarrierDetect(CallerInfo.ComPort);
}

bool OutputEmpty() {
    return (FossilStatus() & host::LineOutputEmpty) != 0;
}

std::uint8_t FossilReceive() {
    return host::LineReceive(CallerInfo.ComPort);
}

void FossilTransmit(std::string_view bytes) {
    host::LineWrite(CallerInfo.ComPort, bytes,
                    DoorState.OutBuffered ? host::LineWait::ForRoom : host::LineWait::ForEmpty);
}

bool FossilTransmitNoWait(char ch) {
    return host::LineTransmitNoWait(CallerInfo.ComPort, static_cast<std::uint8_t>(ch));
}
