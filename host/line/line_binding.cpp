/*
 * Turns the text of a port's environment variable into a kind and a rest, then into checked fields
 * or a one-line verdict. ParseBinding alone decides the kind, and the other readers build on it,
 * so they agree on how a text is spelt. The environment is read again at each call. The one shared
 * state is the table of named descriptors found closed: HoldBoundDescriptors fills it and has to
 * run before the program opens descriptors of its own, because later answers about a descriptor
 * rest on it.
 */
#include "host/line/line_binding.h"

#include "host/base/device.h"
#include "host/base/file_system.h"
#include "host/base/process.h"
#include "host/codec/decimal.h"
#include "host/codec/letter_case.h"
#include "host/line/line_host_names.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace host {

namespace {

// The numbers bindings named that were not open at the start; -1: none.
std::array<int, LinePortCount> closedAtStart = [] {
    // Zero-filled entries would stand for descriptor 0, a real one, hence the fill with -1.
    std::array<int, LinePortCount> none{};
    none.fill(-1);
    return none;
}();

int DescriptorNumber(std::string_view digits) {
    return static_cast<int>(DecimalNumber(digits, 9));
}

// fd:N and telnet:N: the number after the colon.
void ReadDescriptor(std::string_view digits, const std::string& named, BindingRead& r) {
    if (digits.empty()) {
        r.misspelt = named + " is missing its descriptor number";
        return;
    }
    // The number is stored before it is tested, so a misspelt one leaves fd negative.
    r.fd = DescriptorNumber(digits);
    if (r.fd < 0) {
        r.misspelt = named + ": " + std::string(digits) + " is not a descriptor number";
    }
}

// tcp:HOST:PORT, HOST an address, a name, or an IPv6 address in brackets.
void ReadHostPort(std::string_view rest, const std::string& named, BindingRead& r) {
    if (rest.empty()) {
        r.misspelt = named + " is missing its host and port";
        return;
    }
    std::string_view host;
    std::string_view port;
    bool hasPort = false;
    // Brackets keep an IPv6 address's colons apart from the port's: [::1]:23 gives host ::1 and
    // port 23. Without a closing bracket the text is split at its last colon like any other.
    if (rest.front() == '[' && rest.find(']') != std::string_view::npos) {
        std::size_t close = rest.find(']');
        host = rest.substr(1, close - 1);
        std::string_view after = rest.substr(close + 1);
        hasPort = !after.empty() && after.front() == ':';
        port = hasPort ? after.substr(1) : after;
        if (!after.empty() && !hasPort) {
            r.misspelt = named + ": " + std::string(after) + " after the address is no :PORT";
            return;
        }
    } else if (std::size_t colon = rest.rfind(':'); colon != std::string_view::npos) {
        // The last colon splits, so a bare ::1:23 gives host ::1 and port 23, but a bare ::1 is
        // taken as host ":" and port 1.
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
        hasPort = true;
    } else {
        host = rest;
    }
    if (host.empty()) {
        r.misspelt = named + " is missing its host";
    } else if (!hasPort || port.empty()) {
        r.misspelt = named + " is missing its port";
    } else if (long n = DecimalNumber(port, 5); n < 1 || n > 65535) {
        r.misspelt = named + ": " + std::string(port) + " is not a port number (1 to 65535)";
    } else {
        // Host and port are set only when both are good; n is within 1 to 65535 here, so the cast
        // loses nothing.
        r.host = std::string(host);
        r.tcpPort = static_cast<std::uint16_t>(n);
    }
}

std::string DescriptorKind(int fd) {
    switch (detail::KindOf(fd)) {
    case detail::DeviceKind::Socket: return " (a socket)";
    case detail::DeviceKind::Terminal: return " (a terminal)";
    case detail::DeviceKind::Pipe: return " (a pipe)";
    case detail::DeviceKind::File: return " (a file)";
    default: return "";
    }
}

// One of the standard handles, which the host's start guards itself.
bool StandardHandle(int fd) {
    using detail::StandardStream;
    for (StandardStream s :
         {StandardStream::Input, StandardStream::Output, StandardStream::Error}) {
        if (detail::StandardHandle(s) == fd) {
            return true;
        }
    }
    return false;
}

} // namespace

ParsedBinding ParseBinding(std::string_view binding) {
    struct Prefixed {
        std::string_view prefix;
        BindingKind kind;
    };
    // handle:N is Windows' word for fd:N, a handle the host handed over.
    constexpr Prefixed prefixed[] = {{"fd:", BindingKind::Fd},
                                     {"handle:", BindingKind::Fd},
                                     {"telnet:", BindingKind::Telnet},
                                     {"tcp:", BindingKind::Tcp}};
    if (binding.empty()) {
        return {BindingKind::Nothing, {}};
    }
    if (SameIgnoringCase(binding, "off")) {
        return {BindingKind::Off, {}};
    }
    if (SameIgnoringCase(binding, "stdio")) {
        return {BindingKind::Stdio, {}};
    }
    for (const Prefixed& p : prefixed) {
        if (StartsIgnoringCase(binding, p.prefix)) {
            // The rest is a view into the caller's text, which must outlive it: handle:7 gives
            // kind Fd and "7".
            return {p.kind, binding.substr(p.prefix.size())};
        }
    }
    // Whatever matched no word or prefix is kept whole as a device path, a mistyped prefix
    // included.
    return {BindingKind::Tty, binding};
}

int BindingDescriptor(std::string_view binding) {
    ParsedBinding b = ParseBinding(binding);
    if (b.kind == BindingKind::Fd || b.kind == BindingKind::Telnet) {
        return DescriptorNumber(b.rest);
    }
    return -1;
}

void HoldBoundDescriptors() {
    std::array<int, LinePortCount> named{};
    for (std::uint8_t p = 0; p < LinePortCount; ++p) {
        named[p] = BindingDescriptor(LineBinding(p));
        // Every port is looked at before any number is held. If COM1 and COM2 both name a closed
        // 7, holding it in this loop would make the second look find it open.
        closedAtStart[p] = named[p] >= 0 && !detail::HandleOpen(named[p]) ? named[p] : -1;
    }
    // Lowest first: the null device then opens on the number being held or
    // on a lower free one that no binding names.
    std::sort(named.begin(), named.end());
    for (int fd : named) {
        // Entries of -1 drop out at the second test. The last look skips a number already held: of
        // two entries 7, the first is put on the null device and the second finds it open.
        if (!StandardHandle(fd) && BoundDescriptorWasClosed(fd) && !detail::HandleOpen(fd)) {
            detail::HoldOnNull(fd, false, false);
        }
    }
}

bool BoundDescriptorWasClosed(int fd) {
    for (int closed : closedAtStart) {
        // Unused entries are -1, so a negative fd must not match them. A number stays marked after
        // the null device has taken it, which tells it from a descriptor the host really handed
        // over.
        if (fd >= 0 && closed == fd) {
            return true;
        }
    }
    return false;
}

std::string BindingVariable(std::uint8_t port) {
    // The sum is an int, so to_string writes digits and not a character.
    return "FOSSIL_COM" + std::to_string(port + 1);
}

std::string LineBinding(std::uint8_t port) {
    const char* v = std::getenv(BindingVariable(port).c_str());
    // Copied, since a later change of the environment may overwrite what getenv points to.
    return v == nullptr ? std::string() : std::string(v);
}

BindingRead ReadBinding(std::uint8_t port, std::string_view binding) {
    ParsedBinding b = ParseBinding(binding);
    BindingRead r;
    r.kind = b.kind;
    const std::string named = BindingVariable(port) + "=" + std::string(binding);
    if (b.kind == BindingKind::Fd || b.kind == BindingKind::Telnet) {
        ReadDescriptor(b.rest, named, r);
    } else if (b.kind == BindingKind::Tcp) {
        ReadHostPort(b.rest, named, r);
    }
    return r;
}

bool StdioLineBound() {
    for (std::uint8_t p = 0; p < LinePortCount; ++p) {
        // The string from LineBinding dies with this condition, so only the kind may be used, not
        // the rest.
        if (ParseBinding(LineBinding(p)).kind == BindingKind::Stdio) {
            return true;
        }
    }
    return false;
}

BindingJudgement JudgeBinding(std::uint8_t port) {
    std::string binding = LineBinding(port);
    BindingRead r = ReadBinding(port, binding);
    std::string named = BindingVariable(port) + "=" + binding;
    BindingJudgement j;
    // This comes before the switch because a misspelt binding keeps its kind but has no usable
    // descriptor, host or port for the cases below.
    if (!r.misspelt.empty()) {
        j.text = r.misspelt;
        return j;
    }
    switch (r.kind) {
    case BindingKind::Nothing:
        j.text = "COM" + std::to_string(port + 1) + " has no binding: set " + BindingVariable(port);
        break;
    case BindingKind::Off:
        j.text = named + ": the port is not served, so the door ends at once";
        break;
    case BindingKind::Fd:
    case BindingKind::Telnet:
        // The openness test alone would not do: a number closed at the start may by now be open on
        // the null device.
        j.usable = !BoundDescriptorWasClosed(r.fd) && detail::HandleOpen(r.fd);
        j.text = named + (j.usable ? ": descriptor " + std::to_string(r.fd) + " is open" +
                                         DescriptorKind(r.fd)
                                   : ": not an open descriptor");
        break;
    case BindingKind::Tcp:
        // Only the host is looked up, hence port 0; no connection is tried.
        j.usable = !detail::AddressesOf(r.host, 0).empty();
        j.text = named +
                 (j.usable ? ": the door connects there when it starts (not tried now)"
                           : ": " + r.host + " is no address, not localhost and not in /etc/hosts");
        break;
    case BindingKind::Stdio:
        j.usable = true;
        j.text = named + ": the caller on standard input and output";
        break;
    case BindingKind::Tty: {
        j.usable = detail::PathIsTerminalDevice(binding);
        // Needed only for the wording: it tells a path where nothing is found from one that is
        // there but is no terminal.
        bool there = detail::LookAtPath(binding).kind != detail::PathKind::None;
        j.text = named + (j.usable ? ": a terminal device (not opened now)"
                          : !there ? ": cannot open"
                                   : ": not a terminal device");
        break;
    }
    }
    return j;
}

} // namespace host
