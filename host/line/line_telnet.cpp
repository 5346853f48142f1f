// telnet:N: the telnet protocol on the caller's descriptor, server side.
// The door echoes and runs character at a time (WILL ECHO, WILL SGA) and
// asks for binary both ways so code page 437 passes 8-bit. Commands and
// negotiation never reach the door's input; a data byte 255 goes out
// doubled; CR NUL and CR LF from the client arrive as one CR.
//
// Subnegotiations are taken out in front of libtelnet. libtelnet keeps a
// subnegotiation in a buffer of its own and, when that is full (16 KB),
// takes the rest of it as data, so a long one would reach the door as
// keys. The door agrees to no option that has a subnegotiation, so none is
// ever passed on: every byte from IAC SB to IAC SE is dropped as it comes,
// in no memory at all, and libtelnet sees the rest of the stream in order.
#include "host/line/line_telnet.h"

#include "host/line/line_input.h"

#include <libtelnet.h>

namespace host::detail {

namespace {

constexpr std::uint8_t CrByte = 13;
constexpr std::uint8_t LfByte = 10;
constexpr std::uint8_t NulByte = 0;
constexpr std::uint8_t Iac = TELNET_IAC;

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
    case TELNET_EV_SEND: port.output.Append({ev->data.buffer, ev->data.size}); break;
    default: break; // negotiation is answered inside; commands are dropped
    }
}

// The client's bytes that libtelnet is given, gathered into pieces.
class ForLibtelnet {
  public:
    explicit ForLibtelnet(telnet_t* t) : telnet_(t) {}
    ~ForLibtelnet() { Pass(); }
    ForLibtelnet(const ForLibtelnet&) = delete;
    ForLibtelnet& operator=(const ForLibtelnet&) = delete;
    void Put(std::uint8_t b) {
        bytes_[size_++] = static_cast<char>(b);
        if (size_ == sizeof bytes_) {
            Pass();
        }
    }

  private:
    void Pass() {
        if (size_ > 0) {
            telnet_recv(telnet_, bytes_, size_);
            size_ = 0;
        }
    }
    telnet_t* telnet_;
    char bytes_[1024];
    std::size_t size_ = 0;
};

using detail::TelnetInput;

// The byte after an IAC, as libtelnet reads it: SB opens a subnegotiation
// (kept from libtelnet), anything else goes on with its IAC.
TelnetInput AfterIac(std::uint8_t b, ForLibtelnet& out) {
    if (b == TELNET_SB) {
        return TelnetInput::Sub;
    }
    out.Put(Iac);
    out.Put(b);
    bool negotiation = b == TELNET_WILL || b == TELNET_WONT || b == TELNET_DO || b == TELNET_DONT;
    return negotiation ? TelnetInput::Option : TelnetInput::Data;
}

TelnetInput Next(TelnetInput state, std::uint8_t b, ForLibtelnet& out) {
    switch (state) {
    case TelnetInput::Data:
        if (b == Iac) {
            return TelnetInput::Iac; // held until the command is known
        }
        out.Put(b);
        return TelnetInput::Data;
    case TelnetInput::Iac: return AfterIac(b, out);
    case TelnetInput::Option: out.Put(b); return TelnetInput::Data;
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
        return AfterIac(b, out);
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
    ForLibtelnet out(port.telnet);
    for (std::size_t i = 0; i < size; ++i) {
        port.telnetIn = Next(port.telnetIn, bytes[i], out);
    }
}

void TelnetSend(LinePort& port, std::string_view bytes) {
    if (port.telnet != nullptr) {
        telnet_send(port.telnet, bytes.data(), bytes.size());
    }
}

} // namespace host::detail
