// telnet:N: the telnet protocol on the caller's port, server side. The door
// echoes and runs character at a time (WILL ECHO, WILL SGA) and asks for
// binary both ways so code page 437 passes 8-bit. Commands and negotiation
// never reach the door's input; a data byte 255 goes out doubled; CR NUL
// and CR LF from the client arrive as one CR (host/line/line_input).
//
// The client's bytes are read in one state machine, here, a byte at a
// time: data bytes become input, IAC IAC is a data byte 255, every other
// command is dropped, and a subnegotiation is dropped from IAC SB to IAC SE
// as it comes, in no memory at all (the door agrees to no option that has
// one). Only a negotiation, IAC WILL, WONT, DO or DONT with its option, is
// handed whole to libtelnet, which answers it from the options the door
// agrees to and escapes the door's data.
#include "host/line/line_telnet.h"

#include "host/line/line_input.h"

#include <libtelnet.h>

namespace host::detail {

namespace {

constexpr std::uint8_t Iac = TELNET_IAC;

// The options the door agrees to; every other request is refused.
const telnet_telopt_t Options[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

void OnEvent(telnet_t*, telnet_event_t* ev, void* user) {
    auto& port = *static_cast<LinePort*>(user);
    if (ev->type == TELNET_EV_SEND) {
        port.output.Append({ev->data.buffer, ev->data.size});
    }
    // Negotiation is answered inside libtelnet; it is given no data.
}

bool Negotiation(std::uint8_t b) {
    return b == TELNET_WILL || b == TELNET_WONT || b == TELNET_DO || b == TELNET_DONT;
}

// The byte after an IAC: SB opens a subnegotiation, IAC is a data byte,
// a negotiation waits for its option, any other command is dropped.
TelnetInput AfterIac(LinePort& port, std::uint8_t b) {
    if (b == TELNET_SB) {
        return TelnetInput::Sub;
    }
    if (b == Iac) {
        TakeInput(port, b);
        return TelnetInput::Data;
    }
    if (Negotiation(b)) {
        port.telnetVerb = b;
        return TelnetInput::Option;
    }
    return TelnetInput::Data;
}

TelnetInput Next(LinePort& port, std::uint8_t b) {
    switch (port.telnetIn) {
    case TelnetInput::Data:
        if (b == Iac) {
            return TelnetInput::Iac;
        }
        TakeInput(port, b);
        return TelnetInput::Data;
    case TelnetInput::Iac: return AfterIac(port, b);
    case TelnetInput::Option: {
        const char negotiation[] = {static_cast<char>(Iac), static_cast<char>(port.telnetVerb),
                                    static_cast<char>(b)};
        telnet_recv(port.telnet, negotiation, sizeof negotiation);
        return TelnetInput::Data;
    }
    case TelnetInput::Sub: return TelnetInput::SubData; // the option
    case TelnetInput::SubData: return b == Iac ? TelnetInput::SubIac : TelnetInput::SubData;
    case TelnetInput::SubIac:
        if (b == TELNET_SE) {
            return TelnetInput::Data;
        }
        if (b == Iac) {
            return TelnetInput::SubData; // an escaped 255 inside it
        }
        // A command inside a subnegotiation ends it, and counts.
        return AfterIac(port, b);
    }
    return TelnetInput::Data;
}

} // namespace

void TelnetStart(LinePort& port) {
    port.afterCr = false;
    port.telnetIn = TelnetInput::Data;
    port.telnet = telnet_init(Options, OnEvent, 0, &port);
    if (port.telnet == nullptr) {
        return;
    }
    telnet_negotiate(port.telnet, TELNET_WILL, TELNET_TELOPT_ECHO);
    telnet_negotiate(port.telnet, TELNET_WILL, TELNET_TELOPT_SGA);
    telnet_negotiate(port.telnet, TELNET_WILL, TELNET_TELOPT_BINARY);
    telnet_negotiate(port.telnet, TELNET_DO, TELNET_TELOPT_BINARY);
}

void TelnetStop(LinePort& port) {
    if (port.telnet != nullptr) {
        telnet_free(port.telnet);
        port.telnet = nullptr;
    }
}

void TelnetReceived(LinePort& port, const std::uint8_t* bytes, std::size_t size) {
    if (port.telnet == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < size; ++i) {
        port.telnetIn = Next(port, bytes[i]);
    }
}

void TelnetSend(LinePort& port, std::string_view bytes) {
    if (port.telnet != nullptr) {
        telnet_send(port.telnet, bytes.data(), bytes.size());
    }
}

} // namespace host::detail
