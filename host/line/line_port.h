// The line driver's ports and their bindings. Internal to the host layer:
// line_driver serves the FOSSIL functions on them; line_fd, line_tty,
// line_tcp and line_telnet hold what each kind of binding needs of the
// system.
#pragma once

#include "host/line/line_binding.h"
#include "host/line/line_charset.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

struct telnet_t;

namespace host::detail {

// A fixed-size byte queue.
template <std::size_t N> class ByteRing {
  public:
    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }
    std::size_t room() const { return N - count_; }
    void clear() { head_ = count_ = 0; }
    bool push(std::uint8_t b) {
        if (count_ == N) {
            return false;
        }
        bytes_[(head_ + count_) % N] = b;
        ++count_;
        return true;
    }
    // As many of the bytes as there is room for; how many.
    std::size_t pushSome(const char* bytes, std::size_t n) {
        n = n < room() ? n : room();
        if (n == 0) {
            return 0;
        }
        std::size_t at = (head_ + count_) % N;
        std::size_t first = n < N - at ? n : N - at;
        std::memcpy(bytes_.data() + at, bytes, first);
        if (first < n) {
            std::memcpy(bytes_.data(), bytes + first, n - first); // round the end
        }
        count_ += n;
        return n;
    }
    std::uint8_t pop() {
        std::uint8_t b = bytes_[head_];
        head_ = (head_ + 1) % N;
        --count_;
        return b;
    }
    // The queued bytes that lie in one piece from the front.
    const std::uint8_t* front() const { return bytes_.data() + head_; }
    std::size_t frontSize() const { return count_ < N - head_ ? count_ : N - head_; }
    void drop(std::size_t n) {
        head_ = (head_ + n) % N;
        count_ -= n;
    }

  private:
    // The counts first, where a port's other fields are: making a queue
    // touches no page of its bytes, which are left as they are (only pushed
    // bytes are read) and stay untouched memory until the line uses them.
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    std::array<std::uint8_t, N> bytes_;
};

// One direction's descriptor and how to reach it without blocking.
struct LineFd {
    int fd = -1;
    bool socket = false;      // recv/send with MSG_DONTWAIT
    bool nonBlocking = false; // opened by us with O_NONBLOCK
    bool owned = false;       // closed at release
    bool rawSet = false;      // its terminal modes are ours until release
};

// Where the telnet input stands between two reads (host/line_telnet).
enum class TelnetInput : std::uint8_t {
    Data,    // data bytes
    Iac,     // IAC came: a command follows
    Option,  // IAC WILL, WONT, DO or DONT came: its option follows
    Sub,     // IAC SB came: the subnegotiation's option follows
    SubData, // inside a subnegotiation
    SubIac,  // IAC inside a subnegotiation: SE ends it
};

struct LinePort {
    // Made without zeroing it first: its queues' bytes stay untouched.
    LinePort() {}

    BindingKind kind = BindingKind::Nothing;
    std::string binding;
    LineFd in;
    LineFd out; // the same descriptor as `in` except for stdio
    bool carrier = false;
    bool modemLines = false; // the device reports DCD (TIOCMGET works)
    telnet_t* telnet = nullptr;
    TelnetInput telnetIn = TelnetInput::Data;
    bool afterCr = false;               // the last data byte received was a CR
    bool utf8 = false;                  // the caller's terminal speaks UTF-8
    Utf8Decoder decoder;                // a character the caller has sent part of
    std::int64_t lookedAtUs = -1000000; // when the modem lines were last looked at
    std::int64_t lastSentMs = -1;       // when the kernel took our last byte (SteadyMs)
    bool refused = false;               // the last write-out left bytes the device did not take
    ByteRing<4096> input;
    ByteRing<16384> output;
};

} // namespace host::detail
