// The bindings of the line driver's ports 0 to 3 (COM1 to COM4): the
// environment variables FOSSIL_COM1 to FOSSIL_COM4.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// The driver's ports: 0 to 3, COM1 to COM4.
constexpr std::uint8_t LinePortCount = 4;

enum class BindingKind {
    Nothing, // unset or empty: nothing attached
    Off,     // not served: the driver does not answer
    Fd,      // fd:N
    Telnet,  // telnet:N
    Tcp,     // tcp:HOST:PORT
    Stdio,   // stdio
    Tty,     // a device path
};

// A binding read: its kind and what follows the kind's prefix (the
// descriptor number of fd: and telnet:, the address of tcp:, a device's
// path). Prefixes and words are taken in any case.
struct ParsedBinding {
    BindingKind kind;
    std::string_view rest;
};
ParsedBinding ParseBinding(std::string_view binding);

// What the port is bound to, as the environment says it now; empty when
// the variable is unset.
std::string LineBinding(std::uint8_t port);

// "FOSSIL_COM1" for port 0.
std::string BindingVariable(std::uint8_t port);

// A binding's text as the driver uses it: the kind ParseBinding finds and
// what its rest says. A binding that is misspelt (`fd:` without a number,
// `tcp:` without a port) keeps its kind and is a port without carrier.
struct BindingRead {
    BindingKind kind = BindingKind::Nothing;
    int fd = -1;      // fd:N and telnet:N
    std::string host; // tcp:HOST:PORT, without the brackets of [ADDRESS]
    std::uint16_t tcpPort = 0;
    // How it is misspelt, a whole text naming the variable
    // ("FOSSIL_COM1=tcp:127.0.0.1 is missing its port"); empty when it is
    // spelt right.
    std::string misspelt;
};
BindingRead ReadBinding(std::uint8_t port, std::string_view binding);

// The descriptor N of an `fd:N` or `telnet:N` binding; -1 for any other
// binding or a number that is none.
int BindingDescriptor(std::string_view binding);

// Looks at the descriptors that fd: and telnet: bindings name before the
// door opens any of its own: each that is not open is taken by /dev/null
// for the run, so that no descriptor of the door's (its signal pipe, a
// file, a socket) ever gets the number and is then used as the caller's
// line. The standard descriptors are left to the host's start, which
// guards them itself.
void HoldBoundDescriptors();

// The descriptor was not open when HoldBoundDescriptors looked.
bool BoundDescriptorWasClosed(int fd);

// Some port is bound to `stdio`: standard input and output belong to the
// caller.
bool StdioLineBound();

// What the port's binding would give the door, judged without opening the
// line: its spelling, whether a descriptor it names was open at the start,
// whether a device path is a terminal device, whether a tcp: host is
// known. `text` says it in a line naming the variable.
struct BindingJudgement {
    bool usable = false;
    std::string text;
};
BindingJudgement JudgeBinding(std::uint8_t port);

} // namespace host
