// The events of a wait (host/base/device) as poll's. Internal to the
// POSIX platform.
#pragma once

#include "host/base/device.h"

#include <poll.h>

namespace host::detail {

// A hang-up is asked for where a descriptor can tell it: a socket's end of
// input. Every other descriptor reports its hang-up unasked.
inline short PollEventsOf(const Device& d, unsigned want) {
    short events = 0;
    if (want & EventIn) {
        events |= POLLIN;
    }
    if (want & EventOut) {
        events |= POLLOUT;
    }
    if ((want & EventHangup) && d.kind == DeviceKind::Socket) {
        events |= POLLRDHUP;
    }
    return events;
}

inline unsigned EventsOfPoll(short revents) {
    unsigned got = 0;
    if (revents & POLLIN) {
        got |= EventIn;
    }
    if (revents & POLLOUT) {
        got |= EventOut;
    }
    if (revents & (POLLHUP | POLLRDHUP)) {
        got |= EventHangup;
    }
    if (revents & POLLERR) {
        got |= EventError;
    }
    if (revents & POLLNVAL) {
        got |= EventInvalid;
    }
    return got;
}

} // namespace host::detail
