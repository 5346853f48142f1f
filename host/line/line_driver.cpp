// The built-in FOSSIL-style driver. A port takes its binding from the
// environment at its first use and keeps it until release. Everything it
// does on a device is non-blocking: received bytes wait in the port's
// input queue, bytes to send in its output queue.
//
// Bytes leave in bursts: what the door hands over gathers in the output
// queue and is written out, in as few writes as the device takes, when the
// door waits (host::WaitForEvents: for a key, a delay, the clock, room) and
// when the queue is full; what the device does not take drains during the
// waits. "Output empty" means that everything written out has left the door
// for the kernel or the device: bytes gathered since are not yet the port's.
// The status is read from the port's own record: no system call, however
// often the door asks (a tty's modem lines are looked at once a
// millisecond at most).
#include "host/line/line_driver.h"

#include "host/base/clock.h"
#include "host/base/device.h"
#include "host/base/exit_chain.h"
#include "host/base/problem_lines.h"
#include "host/base/process.h"
#include "host/base/signals.h"
#include "host/base/system_clock.h"
#include "host/base/system_wait.h"
#include "host/base/terminal_modes.h"
#include "host/base/waiting.h"
#include "host/line/line_binding.h"
#include "host/line/line_charset.h"
#include "host/line/line_delivery.h"
#include "host/line/line_input.h"
#include "host/line/line_port.h"
#include "host/line/line_tcp.h"
#include "host/line/line_telnet.h"

#include <algorithm>
#include <array>

namespace host {

namespace {

using detail::Device;
using detail::DeviceUse;
using detail::LinePort;
using Outcome = detail::OutputQueue::Outcome;

// A far end that takes nothing for this long while the port is released
// has stopped reading: what is left goes nowhere.
constexpr std::int64_t DrainPatienceMs = 5000;
// How often a busy door looks at a tty's modem lines.
constexpr std::int64_t LookIntervalUs = 1000;

// The ports' queues: a port the door never uses (and its twenty
// kilobytes) is never touched.
detail::PortBytes portBytes[LinePortCount];
std::array<LinePort, LinePortCount> ports = [] {
    std::array<LinePort, LinePortCount> made;
    for (std::uint8_t i = 0; i < LinePortCount; ++i) {
        made[i] = LinePort(portBytes[i]);
    }
    return made;
}();
LinePort noPort; // a port number past COM4: nothing attached
// The attached ports by number, from their first use to their release.
LinePort* attachedPorts[LinePortCount] = {};

// Why the driver cannot serve a binding, on standard error.
void LineComplaint(const LinePort& port, std::uint8_t index, const char* what) {
    ProblemLine(BindingVariable(index) + "=" + port.binding + ": " + what);
}

Device& OutDevice(LinePort& p) {
    return p.kind == BindingKind::Stdio ? p.out : p.in;
}

// fd:N and telnet:N: the descriptor the host handed over, which must have
// been open when the door started (a number held since then is none).
void AttachDescriptor(LinePort& p, std::uint8_t index, int fd) {
    p.carrier = !BoundDescriptorWasClosed(fd) && detail::AdoptDevice(p.in, fd, DeviceUse::Line);
    if (!p.carrier) {
        LineComplaint(p, index, "not an open descriptor");
    }
}

void Attach(LinePort& p, std::uint8_t index) {
    p.binding = LineBinding(index);
    detail::CallerCharset charset = detail::CallersCharset();
    p.utf8 = charset == detail::CallerCharset::Utf8;
    p.utf8Keys = charset == detail::CallerCharset::Utf8Keys;
    BindingRead b = ReadBinding(index, p.binding);
    p.kind = b.kind;
    if (!b.misspelt.empty()) {
        ProblemLine(b.misspelt); // served, without carrier
        return;
    }
    switch (b.kind) {
    case BindingKind::Nothing:
    case BindingKind::Off: break;
    case BindingKind::Fd: AttachDescriptor(p, index, b.fd); break;
    case BindingKind::Telnet:
        AttachDescriptor(p, index, b.fd);
        if (p.carrier) {
            detail::TelnetStart(p);
        }
        break;
    case BindingKind::Tcp:
        p.carrier = detail::ConnectTcp(b.host, b.tcpPort, p.in);
        if (!p.carrier) {
            LineComplaint(p, index, "cannot connect");
        }
        break;
    case BindingKind::Stdio: {
        using detail::StandardHandle;
        using detail::StandardStream;
        detail::Handle in = StandardHandle(StandardStream::Input);
        detail::Handle out = StandardHandle(StandardStream::Output);
        p.carrier = detail::AdoptDevice(p.in, in, DeviceUse::Line) &&
                    detail::AdoptDevice(p.out, out, DeviceUse::Line);
        detail::MakeTerminalRaw(p.in, detail::RawFor::Line);
        if (p.out.kind == detail::DeviceKind::Terminal && !detail::SameTerminal(in, out)) {
            detail::MakeTerminalRaw(p.out, detail::RawFor::Line);
        }
        break;
    }
    case BindingKind::Tty: {
        const char* why = detail::OpenTerminalDevice(p.in, p.binding);
        p.carrier = why == nullptr;
        if (!p.carrier) {
            LineComplaint(p, index, why);
        }
        p.modemLines = p.carrier && detail::HasModemLines(p.in);
        break;
    }
    }
}

bool Served(const LinePort& p) {
    return p.kind != BindingKind::Nothing && p.kind != BindingKind::Off;
}

void Lost(LinePort& p) {
    p.carrier = false;
    p.output.Clear(); // nothing will take it now
}

// Writes out what the output queue holds, as far as the device takes it.
void Flush(LinePort& p) {
    if (p.carrier && p.output.WriteOut() == Outcome::Failed) {
        Lost(p);
    }
}

void JoinTheHost();

LinePort& AttachPort(std::uint8_t index) {
    if (index >= LinePortCount) {
        return noPort;
    }
    LinePort& p = ports[index];
    attachedPorts[index] = &p;
    JoinTheHost();
    Attach(p, index);
    p.output.Bind(OutDevice(p));
    Flush(p); // the telnet offers
    return p;
}

// The port, attached at its first use.
LinePort& Port(std::uint8_t index) {
    LinePort* p = index < LinePortCount ? attachedPorts[index] : nullptr;
    return p != nullptr ? *p : AttachPort(index);
}

// Takes what the line has now into the input queue.
void Receive(LinePort& p) {
    if (!p.carrier || p.input.room() == 0) {
        return;
    }
    std::uint8_t buf[4096];
    // A byte read gives at most one byte of input (telnet and UTF-8 take
    // several for one), so this always fits.
    std::size_t want = std::min(sizeof buf, p.input.room());
    long n = detail::ReadNow(p.in, buf, want);
    if (n < 0) {
        Lost(p);
        return;
    }
    if (p.telnet != nullptr) {
        detail::TelnetReceived(p, buf, static_cast<std::size_t>(n));
        Flush(p); // answers to the client's negotiation
    } else {
        for (long i = 0; i < n; ++i) {
            detail::TakeInput(p, buf[i]);
        }
    }
}

// A tty's carrier is its DCD line. While the door is busy it is looked at
// once a millisecond at most; a wait wakes at the next minute at the
// latest to look again.
void LookAtModemLines(LinePort& p) {
    if (!p.carrier) {
        return;
    }
    std::int64_t now = detail::SteadyUs();
    if (now - p.lookedAtUs < LookIntervalUs) {
        return;
    }
    p.lookedAtUs = now;
    if (!detail::CarrierLineOn(p.in)) {
        Lost(p);
    }
}

// A hang-up signal from the host drops the carrier, as a modem's hang-up
// does, so the door ends the way a lost call ends. A port with no driver
// is as the BIOS sees it with the call still on.
bool CarrierOf(LinePort& p) {
    if (p.kind == BindingKind::Off) {
        return !HangupPending();
    }
    if (p.modemLines) {
        LookAtModemLines(p);
    }
    return p.carrier && !HangupPending();
}

// Waits until the output queue is empty or can never drain: the carrier is
// gone, a hang-up signal came, or the far end has taken nothing for a while.
void Drain(LinePort& p) {
    if (p.carrier && p.output.Drain(DrainPatienceMs) == Outcome::Failed) {
        Lost(p);
    }
}

// Lets go of the port; its record starts afresh.
void Detach(std::uint8_t index) {
    LinePort& p = ports[index];
    Drain(p);
    detail::DeliverLastBytes(p, OutDevice(p));
    detail::TelnetStop(p);
    detail::ReleaseDevice(p.in);
    detail::ReleaseDevice(p.out);
    p = LinePort(portBytes[index]);
}

// A run through the caller's character set (UTF-8) or telnet, where a
// byte may take more than one place: as many bytes as fit; how many.
std::size_t QueueTranslated(LinePort& p, std::string_view bytes) {
    if (p.telnet == nullptr) {
        std::size_t room = p.output.room();
        std::size_t used = 0;
        std::size_t n = detail::CallerForms(true, bytes, p.output.Reserve(room), room, used);
        p.output.Commit(used);
        return n;
    }
    // Telnet: a UTF-8 form holds no 255, a plain byte may go doubled.
    std::size_t most = p.utf8 ? 3 : 2;
    std::size_t n = std::min(bytes.size(), p.output.room() / most);
    for (std::size_t done = 0; done < n;) {
        char forms[768];
        std::size_t used = 0;
        done +=
            detail::CallerForms(p.utf8, bytes.substr(done, std::min<std::size_t>(n - done, 256)),
                                forms, sizeof forms, used);
        detail::TelnetSend(p, std::string_view(forms, used));
    }
    return n;
}

// As many of the bytes as the port's queue has room for now, each as the
// caller's terminal takes it (its character set, telnet's doubled 255);
// how many.
std::size_t Queue(LinePort& p, std::string_view bytes) {
    if (p.telnet == nullptr && !p.utf8) {
        return p.output.Append(bytes);
    }
    return QueueTranslated(p, bytes);
}

// The most entries the line adds to a wait: two devices a port.
constexpr int LineWaitMax = 2 * LinePortCount;

// Which port and direction each entry of the last wait belongs to.
struct PortEntry {
    std::uint8_t port;
    bool output;
};
PortEntry portEntries[LineWaitMax];

// Writes out what each attached port holds and fills its entries. Output
// the device did not take asks for room, so it drains during the wait;
// the wait does not block when a received byte already waits, or when
// output that the device had refused went on now.
int LineWaitSetup(detail::WaitEntry* entries, unsigned what, int& timeoutMs) {
    const bool wantInput = (what & WaitLine) != 0;
    int n = 0;
    for (std::uint8_t i = 0; i < LinePortCount; ++i) {
        if (attachedPorts[i] == nullptr || !Served(*attachedPorts[i])) {
            continue;
        }
        LinePort& p = *attachedPorts[i];
        if (p.carrier && p.output.WriteOutForWait(timeoutMs) == Outcome::Failed) {
            Lost(p);
        }
        if (!p.carrier) {
            continue;
        }
        if (wantInput && !p.input.empty()) {
            detail::WaitAtMost(timeoutMs, 0);
        }
        bool pending = !p.output.empty();
        // Every wait watches for the hang-up: a socket's end of input, or
        // the hang-up any other device reports unasked.
        unsigned inEvents = detail::EventHangup;
        if (wantInput && p.input.room() > 0) {
            inEvents |= detail::EventIn;
        }
        bool sameDevice = &OutDevice(p) == &p.in;
        if (pending && sameDevice) {
            inEvents |= detail::EventOut;
        }
        entries[n] = detail::WaitEntry{&p.in, inEvents, 0};
        portEntries[n] = PortEntry{i, pending && sameDevice};
        ++n;
        if (pending && !sameDevice) {
            entries[n] = detail::WaitEntry{&p.out, detail::EventOut, 0};
            portEntries[n] = PortEntry{i, true};
            ++n;
        }
    }
    return n;
}

void LineWaitDone(const detail::WaitEntry* entries, int count) {
    using detail::EventError;
    using detail::EventHangup;
    using detail::EventIn;
    for (int k = 0; k < count; ++k) {
        LinePort& p = ports[portEntries[k].port];
        unsigned r = entries[k].got;
        if (r == 0 || !p.carrier) {
            continue;
        }
        bool outOnly = portEntries[k].output && entries[k].device->handle != p.in.handle;
        if (!outOnly && (r & (EventIn | EventHangup | EventError))) {
            Receive(p);
        }
        if (r & detail::EventOut) {
            Flush(p);
        }
        if (r & (EventHangup | EventError | detail::EventInvalid)) {
            Lost(p);
        }
    }
}

const detail::WaitSource LineSource = {LineWaitMax, LineWaitSetup, LineWaitDone};

// At the first port's attachment the line joins the waits and the host's
// releases.
void JoinTheHost() {
    detail::JoinTheHost(detail::WaitSlot::Line, LineSource, detail::Release::Line,
                        detail::LineRelease);
}

} // namespace

bool LineInitialize(std::uint8_t port) {
    LinePort* p = port < LinePortCount ? attachedPorts[port] : nullptr;
    return (p != nullptr ? *p : AttachPort(port)).kind != BindingKind::Off;
}

void LineDeinitialize(std::uint8_t port) {
    if (port < LinePortCount && attachedPorts[port] != nullptr) {
        Drain(*attachedPorts[port]);
    }
}

bool LineCarrierDetect(std::uint8_t port) {
    return CarrierOf(Port(port));
}

std::uint16_t LineStatus(std::uint8_t port) {
    LinePort& p = Port(port);
    std::uint16_t status = CarrierOf(p) ? LineCarrier : 0;
    if (p.kind == BindingKind::Off) {
        return status | LineOutputEmpty;
    }
    if (!p.input.empty()) {
        status |= LineDataReady;
    }
    if (!p.output.refused()) {
        status |= LineOutputEmpty;
    }
    return status;
}

std::uint8_t LineReceive(std::uint8_t port) {
    LinePort& p = Port(port);
    for (;;) {
        if (!p.input.empty()) {
            return p.input.pop();
        }
        if (Served(p)) {
            Receive(p);
        }
        if (!p.input.empty()) {
            continue;
        }
        if (!Served(p) || !p.carrier) {
            return 0; // nothing will ever arrive
        }
        WaitForEvents(WaitLine, -1);
    }
}

void LineWrite(std::uint8_t port, std::string_view bytes, LineWait wait) {
    LinePort& p = Port(port);
    while (!bytes.empty() && Served(p) && p.carrier) { // without a carrier they go nowhere
        if (wait == LineWait::ForEmpty && p.output.refused()) {
            p.output.AwaitRoom(); // until what was written out has left
            continue;
        }
        std::size_t n = Queue(p, bytes);
        bytes.remove_prefix(n);
        if (bytes.empty()) {
            return;
        }
        Flush(p); // a full queue goes out at once
        if (n == 0 && p.output.refused()) {
            p.output.AwaitRoom();
        }
    }
}

bool LineTransmitNoWait(std::uint8_t port, std::uint8_t ch) {
    LinePort& p = Port(port);
    const char byte = static_cast<char>(ch);
    if (!Served(p) || !p.carrier || Queue(p, std::string_view(&byte, 1)) == 1) {
        return true; // queued, or it goes nowhere
    }
    Flush(p); // a full queue goes out at once
    return !p.carrier || Queue(p, std::string_view(&byte, 1)) == 1;
}

namespace detail {

void LineRelease() {
    for (std::uint8_t i = 0; i < LinePortCount; ++i) {
        if (attachedPorts[i] != nullptr) {
            Detach(i); // still attached while its output drains
            attachedPorts[i] = nullptr;
        }
    }
}

} // namespace detail

} // namespace host
