// telnet:N: the telnet protocol on the caller's descriptor, server side.
// The door echoes and runs character at a time (WILL ECHO, WILL SGA) and
// asks for binary both ways so code page 437 passes 8-bit. Commands and
// negotiation never reach the door's input; a data byte 255 goes out
// doubled; CR NUL and CR LF from the client arrive as one CR.
#include "host/line_telnet.h"

#include "host/line_input.h"

#include <libtelnet.h>

namespace host::detail {

namespace {

constexpr std::uint8_t CrByte = 13;
constexpr std::uint8_t LfByte = 10;
constexpr std::uint8_t NulByte = 0;

// The options the door agrees to; every other request is refused.
const telnet_telopt_t Options[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

void TakeData(LinePort& port, const char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        auto b = static_cast<std::uint8_t>(data[i]);
        bool afterCr = port.afterCr;
        port.afterCr = b == CrByte;
        if (afterCr && (b == NulByte || b == LfByte)) {
            continue; // the second half of a line end
        }
        TakeInput(port, b);
    }
}

void OnEvent(telnet_t*, telnet_event_t* ev, void* user) {
    auto& port = *static_cast<LinePort*>(user);
    switch (ev->type) {
    case TELNET_EV_DATA: TakeData(port, ev->data.buffer, ev->data.size); break;
    case TELNET_EV_SEND:
        for (std::size_t i = 0; i < ev->data.size; ++i) {
            port.output.push(static_cast<std::uint8_t>(ev->data.buffer[i]));
        }
        break;
    default: break; // negotiation is answered inside; commands are dropped
    }
}

} // namespace

void TelnetStart(LinePort& port) {
    port.afterCr = false;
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
    if (port.telnet != nullptr) {
        telnet_recv(port.telnet, reinterpret_cast<const char*>(bytes), size);
    }
}

void TelnetSend(LinePort& port, std::uint8_t b) {
    if (port.telnet != nullptr) {
        char c = static_cast<char>(b);
        telnet_send(port.telnet, &c, 1);
    }
}

} // namespace host::detail
