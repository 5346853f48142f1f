// The telnet binding's protocol on any bytes from the client: commands and
// negotiation never reach the door's input, nothing inside a subnegotiation
// does, and the door's own data goes back to a telnet client exactly as
// sent, whatever it holds.
//
// The input is split at its middle: the first half is what the client
// sends, the second the data the door sends.
#include "fuzz/fuzz_support.h"
#include "host/line/line_port.h"
#include "host/line/line_telnet.h"

#include <libtelnet.h>
#include <string>

namespace {

using host::detail::LinePort;

// A client's view of the door's bytes: the data it would show.
struct Client {
    std::string data;
    static void OnEvent(telnet_t*, telnet_event_t* ev, void* user) {
        if (ev->type == TELNET_EV_DATA) {
            static_cast<Client*>(user)->data.append(ev->data.buffer, ev->data.size);
        }
    }
};

std::string Drain(host::detail::OutputQueue& queue) {
    std::string out(queue.held());
    queue.Clear();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Setup();
    if (size > 8192) {
        return 0; // more than the port's queues hold in one go
    }
    std::size_t half = size / 2;
    static host::detail::PortBytes bytes; // large queues: not on the stack
    static LinePort port(bytes);
    port = LinePort(bytes);
    host::detail::TelnetStart(port);
    std::string offers = Drain(port.output);

    // The client's bytes arrive in two pieces, as a read may split them.
    std::size_t cut = half / 3;
    host::detail::TelnetReceived(port, data, cut);
    host::detail::TelnetReceived(port, data + cut, half - cut);
    fuzz::Require(port.input.size() <= half, "more input than the client sent");
    std::string input;
    while (!port.input.empty()) {
        input += static_cast<char>(port.input.pop());
    }
    std::string_view received = fuzz::Bytes(data, half);
    if (received.find_first_of("\xFF\r") == std::string_view::npos) {
        fuzz::Require(input == received, "plain data from the client changed");
    }
    Drain(port.output); // the answers to the client's negotiation

    // The same bytes inside a subnegotiation that never ends, on a fresh
    // connection.
    host::detail::TelnetStop(port);
    host::detail::TelnetStart(port);
    Drain(port.output);
    std::string inside = "\xff\xfa";
    for (char c : received) {
        if (c != '\xff') {
            inside += c;
        }
    }
    host::detail::TelnetReceived(port, reinterpret_cast<const std::uint8_t*>(inside.data()),
                                 inside.size());
    fuzz::Require(port.input.empty(), "a byte inside a subnegotiation reached the input");
    Drain(port.output);

    std::string_view sent = fuzz::Bytes(data + half, size - half);
    host::detail::TelnetSend(port, sent);
    std::string wire = Drain(port.output);
    host::detail::TelnetStop(port);

    Client client;
    static const telnet_telopt_t none[] = {{-1, 0, 0}};
    telnet_t* t = telnet_init(none, Client::OnEvent, 0, &client);
    fuzz::Require(t != nullptr, "no telnet client");
    telnet_recv(t, offers.data(), offers.size());
    client.data.clear();
    telnet_recv(t, wire.data(), wire.size());
    telnet_free(t);
    fuzz::Require(client.data == sent, "the door's data changed on the way to the client");
    return 0;
}
