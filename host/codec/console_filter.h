// What reaches the sysop's terminal of the escape sequences in the local
// copy: only what a PC's ANSI driver acts on. CSI sequences of digits and
// ';' ending in a cursor, erase, colour or save/restore letter (A-D, H, f,
// J, K, m, s, u) pass, and the driver's own mode sequences (ESC[=Nh and
// ESC[=Nl for its screen modes 0-7 and 13-19, ESC[?7h and ESC[?7l for line
// wrap); every other sequence (OSC, DCS, APC, PM, SOS, reports such as
// CSI 6n, private or intermediate forms, ESC followed by anything but '[')
// is dropped whole. A terminal cannot tell who wrote a sequence, so the
// filter applies to every byte of the copy: a stored message, a drop file,
// what the caller typed.
//
// One byte at a time, so a sequence split across writes is judged whole; a
// pending sequence holds at most MaxParameters bytes, a longer one is
// dropped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace host {

class ConsoleFilter {
  public:
    // The parameter bytes a pending CSI sequence may hold.
    static constexpr std::size_t MaxParameters = 32;
    // The longest text Take returns: ESC [, a mode marker, the parameters
    // and the final letter.
    static constexpr std::size_t MaxPassed = MaxParameters + 4;

    // What passes on to the terminal after `b`: nothing while a sequence is
    // pending, the whole sequence once it is one that passes, the byte
    // itself otherwise (a control byte inside a sequence too, as a
    // terminal acts on it there). The view holds until the next call.
    std::string_view Take(std::uint8_t b);

    // Back to plain text, a pending sequence forgotten.
    void Reset();

  private:
    enum class State : std::uint8_t {
        Text,
        Escape,       // after ESC
        Intermediate, // ESC, then bytes 0x20-0x2F
        Csi,          // ESC [
        String,       // OSC, DCS, SOS, PM or APC: up to ST
        StringEscape, // ESC inside a string
    };

    std::string_view Escaped(std::uint8_t b);
    std::string_view InCsi(std::uint8_t b);
    std::string_view CsiEnds(std::uint8_t final);
    std::string_view One(std::uint8_t b);
    // ESC, CAN, SUB and the other control bytes inside a sequence; false
    // for any other byte.
    bool InSequenceControl(std::uint8_t b, std::string_view& passed);

    State state_ = State::Text;
    bool bellEnds_ = false; // an OSC, which BEL ends as well as ST
    char marker_ = 0;       // '=' or '?' after ESC [
    bool passes_ = true;    // the CSI so far is of a passing form
    std::size_t length_ = 0;
    std::array<char, MaxPassed> seq_{};
    char one_ = 0;
};

} // namespace host
