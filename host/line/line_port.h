// The line driver's ports and their bindings. Internal to the host layer:
// line_driver serves the FOSSIL functions on them, on the devices of
// host/base/device; line_tcp and line_telnet hold what a tcp: and a
// telnet: binding need besides.
#pragma once

#include "host/base/device.h"
#include "host/base/output_queue.h"
#include "host/line/line_binding.h"
#include "host/line/line_charset.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

struct telnet_t;

namespace host::detail {

// The bytes a port has received and the door has not read, in storage of
// its own.
class InputRing {
  public:
    InputRing() = default;
    explicit InputRing(std::span<std::uint8_t> storage) : bytes_(storage) {}
    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }
    std::size_t room() const { return bytes_.size() - count_; }
    bool push(std::uint8_t b) {
        if (room() == 0) {
            return false;
        }
        bytes_[(head_ + count_) % bytes_.size()] = b;
        ++count_;
        return true;
    }
    std::uint8_t pop() {
        std::uint8_t b = bytes_[head_];
        head_ = (head_ + 1) % bytes_.size();
        --count_;
        return b;
    }

  private:
    std::span<std::uint8_t> bytes_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

// The bytes of a port's two queues. A port that is never used never
// touches them.
struct PortBytes {
    std::array<std::uint8_t, 4096> input;
    std::array<char, 16384> output;
};

// Where the telnet input stands between two reads (host/line/line_telnet).
enum class TelnetInput : std::uint8_t {
    Data,    // data bytes
    Iac,     // IAC came: a command follows
    Option,  // IAC WILL, WONT, DO or DONT came (telnetVerb): its option follows
    Sub,     // IAC SB came: the subnegotiation's option follows
    SubData, // inside a subnegotiation
    SubIac,  // IAC inside a subnegotiation: SE ends it
};

struct LinePort {
    // A port with nowhere to hold a byte: one that is never attached.
    LinePort() = default;
    explicit LinePort(PortBytes& bytes) : input(bytes.input), output(bytes.output) {}

    BindingKind kind = BindingKind::Nothing;
    std::string binding;
    Device in;
    Device out; // the same device as `in` except for stdio
    bool carrier = false;
    bool modemLines = false; // the device reports DCD (TIOCMGET works)
    telnet_t* telnet = nullptr;
    TelnetInput telnetIn = TelnetInput::Data;
    std::uint8_t telnetVerb = 0; // the negotiation whose option follows
    bool afterCr = false;        // the last data byte received was a CR
    bool utf8 = false;           // the caller's terminal speaks UTF-8
    bool utf8Keys = false;       // its keys alone come in UTF-8 (the host converts the output)
    Utf8Decoder decoder;         // a character the caller has sent part of
    std::int64_t lookedAtUs = -1000000; // when the modem lines were last looked at
    InputRing input;
    OutputQueue output;
};

} // namespace host::detail
