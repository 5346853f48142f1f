#include "doorkit/door_keys.h"

#include "doorkit/caller_info.h"
#include "doorkit/door_io.h"
#include "doorkit/exit_codes.h"
#include "doorkit/fossil.h"
#include "host/base/clock.h"
#include "host/base/local_keyboard.h"
#include "host/base/waiting.h"

namespace {

// Blocks until the line or the local keyboard may have a key, or the next
// minute begins.
void WaitForKey() {
    host::WaitForEvents(host::WaitLine | host::WaitKeyboard, host::MsToNextMinute());
}

// A warning bell never waits for room: a caller who takes nothing cannot
// hear it, and a wait inside the watch would hold the watch itself.
void RingBell() {
    (void)FossilTransmitNoWait(Bel);
}

// Reads a local key; an extended key gives its second code with the flag set.
std::uint8_t ReadLocalKey() {
    std::uint8_t key = host::LocalReadKey();
    if (key == 0) {
        key = host::LocalReadKey();
        DoorState.ExtendedKey = true;
    }
    return key;
}

} // namespace

void CheckWatch() {
    if (CallerInfo.LocalMode) {
        return;
    }
    if (!CarrierPresent()) {
        EndWith(ExitCode::ExitCarrierLost);
    }
    auto m = static_cast<std::uint16_t>(host::MinuteOfDay());
    if (m != DoorState.LastMinute) {
        DoorState.LastMinute = m;
        MinuteTick();
    }
}

void MinuteTick() {
    CallerInfo.TimeLeft = static_cast<std::int16_t>(CallerInfo.TimeLeft - 1);
    if (CallerInfo.TimeLeft < 1) {
        EndWith(ExitCode::ExitTimeLimit);
    }
    if (DoorState.KeyWaiting) {
        DoorState.IdleCount = static_cast<std::uint8_t>(DoorState.IdleCount - 1);
        if (DoorState.IdleCount == 1) {
            RingBell();
        }
        if (DoorState.IdleCount == 0) {
            RingBell();
            RingBell();
            RingBell();
            host::Delay(1000);
            EndWith(ExitCode::ExitInactivity);
        }
    }
}

std::uint8_t ReadAnyKey() {
    if (RemoteKeyReady()) {
        CheckWatch();
        return FossilReceive();
    }
    if (host::LocalKeyAvailable()) {
        CheckWatch();
        return ReadLocalKey();
    }
    DoorState.IdleCount = DoorState.IdleLimit;
    bool haveLocal = false;
    std::uint8_t result = 0;
    for (;;) {
        DoorState.KeyWaiting = true;
        CheckWatch();
        if (host::LocalKeyAvailable()) {
            result = ReadLocalKey();
            haveLocal = true;
        }
        if (RemoteKeyReady() || haveLocal) {
            break;
        }
        WaitForKey();
    }
    if (RemoteKeyReady()) {
        result = FossilReceive(); // the line's byte wins; a local key read in this pass is lost
    }
    DoorState.KeyWaiting = false;
    CheckWatch();
    return result;
}

std::uint8_t DoorGetKey() {
    DoorState.ExtendedKey = false;
    std::uint8_t key = 0;
    while (key == 0) {
        if (!CallerInfo.LocalMode) {
            CheckWatch();
        }
        DoorState.IdleCount = DoorState.IdleLimit;
        for (;;) {
            DoorState.KeyWaiting = true;
            if (!CallerInfo.LocalMode) {
                CheckWatch();
            }
            if (RemoteKeyReady() || host::LocalKeyAvailable()) {
                break;
            }
            WaitForKey();
        }
        bool localKey = host::LocalKeyAvailable();
        if (CallerInfo.LocalMode || localKey) {
            // The sysop's keyboard wins when both sides have a key.
            key = ReadLocalKey();
        } else {
            key = ReadAnyKey();
            if (key == 0) {
                key = ReadAnyKey();
                DoorState.ExtendedKey = true;
            }
        }
    }
    return key;
}
