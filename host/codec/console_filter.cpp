#include "host/codec/console_filter.h"

#include "host/codec/decimal.h"

namespace host {

namespace {

constexpr std::uint8_t Bel = 7;
constexpr std::uint8_t Can = 0x18;
constexpr std::uint8_t Sub = 0x1A;
constexpr std::uint8_t Esc = 27;
constexpr std::uint8_t Del = 0x7F;

bool Control(std::uint8_t b) {
    return b < 0x20;
}

// CAN and SUB cancel a sequence, and are shown like any control byte.
bool Cancels(std::uint8_t b) {
    return b == Can || b == Sub;
}

// The modes a PC's driver sets and resets: ESC[=N for its screen modes and
// line wrap, ESC[?7 for line wrap alone.
bool DriverMode(char marker, std::string_view digits) {
    long n = DecimalNumber(digits, 3);
    if (marker == '?') {
        return n == 7;
    }
    return (n >= 0 && n <= 7) || (n >= 13 && n <= 19);
}

} // namespace

void ConsoleFilter::Reset() {
    state_ = State::Text;
    length_ = 0;
}

std::string_view ConsoleFilter::One(std::uint8_t b) {
    one_ = static_cast<char>(b);
    return {&one_, 1};
}

std::string_view ConsoleFilter::Take(std::uint8_t b) {
    switch (state_) {
    case State::Text:
        if (b == Esc) {
            state_ = State::Escape;
            return {};
        }
        return One(b);
    case State::Escape: return Escaped(b);
    case State::Intermediate:
        if (b >= 0x20 && b <= 0x2F) {
            return {};
        }
        break; // a final byte or anything else ends it as after ESC
    case State::Csi: return InCsi(b);
    case State::String:
        if (b == Esc) {
            state_ = State::StringEscape;
        } else if ((b == Bel && bellEnds_) || Cancels(b)) {
            state_ = State::Text;
        }
        return {};
    case State::StringEscape:
        if (b == '\\') {
            state_ = State::Text;
            return {};
        }
        // Another sequence cuts the string short and begins at this ESC.
        state_ = State::Escape;
        return Escaped(b);
    }
    // The end of ESC and its intermediates.
    if (std::string_view passed; InSequenceControl(b, passed)) {
        return passed;
    }
    if (b != Del) {
        state_ = State::Text; // the final byte, dropped with the rest
    }
    return {};
}

bool ConsoleFilter::InSequenceControl(std::uint8_t b, std::string_view& passed) {
    passed = {};
    if (b == Esc) {
        state_ = State::Escape; // a new sequence, the pending one dropped
        return true;
    }
    if (Cancels(b)) {
        state_ = State::Text;
        passed = One(b);
        return true;
    }
    if (Control(b)) {
        passed = One(b); // acted on inside the sequence
        return true;
    }
    return false;
}

std::string_view ConsoleFilter::Escaped(std::uint8_t b) {
    switch (b) {
    case '[':
        state_ = State::Csi;
        marker_ = 0;
        passes_ = true;
        seq_[0] = static_cast<char>(Esc);
        seq_[1] = '[';
        length_ = 2;
        return {};
    case ']': // OSC
        state_ = State::String;
        bellEnds_ = true;
        return {};
    case 'P': // DCS
    case 'X': // SOS
    case '^': // PM
    case '_': // APC
        state_ = State::String;
        bellEnds_ = false;
        return {};
    default: break;
    }
    if (b >= 0x20 && b <= 0x2F) {
        state_ = State::Intermediate;
        return {};
    }
    if (b == Del) {
        return {};
    }
    if (std::string_view passed; InSequenceControl(b, passed)) {
        return passed;
    }
    state_ = State::Text; // ESC and its one byte, dropped
    return {};
}

std::string_view ConsoleFilter::InCsi(std::uint8_t b) {
    if ((b >= '0' && b <= '9') || b == ';') {
        std::size_t held = length_ - 2 - (marker_ != 0 ? 1 : 0);
        if (held < MaxParameters) {
            seq_[length_++] = static_cast<char>(b);
        } else {
            passes_ = false; // longer than any the driver takes
        }
        return {};
    }
    if ((b == '=' || b == '?') && length_ == 2) {
        marker_ = static_cast<char>(b);
        seq_[length_++] = static_cast<char>(b);
        return {};
    }
    if (b >= 0x20 && b <= 0x3F) {
        passes_ = false; // ':' sub-parameters, other markers, intermediates
        return {};
    }
    if (b >= 0x40 && b <= 0x7E) {
        return CsiEnds(b);
    }
    if (std::string_view passed; InSequenceControl(b, passed)) {
        return passed;
    }
    if (b != Del) {
        passes_ = false; // a byte no sequence holds
    }
    return {};
}

std::string_view ConsoleFilter::CsiEnds(std::uint8_t final) {
    state_ = State::Text;
    if (!passes_) {
        return {};
    }
    std::string_view params(seq_.data() + 2, length_ - 2);
    bool passes;
    if (marker_ != 0) {
        params.remove_prefix(1);
        passes = (final == 'h' || final == 'l') && DriverMode(marker_, params);
    } else {
        passes = std::string_view("ABCDHfJKmsu").find(static_cast<char>(final)) !=
                 std::string_view::npos;
    }
    if (!passes) {
        return {};
    }
    seq_[length_++] = static_cast<char>(final);
    return {seq_.data(), length_};
}

} // namespace host
