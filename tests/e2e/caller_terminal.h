// The caller's side of a door run as a real terminal shows it: the bytes
// from the line go through a terminal emulator, an ANSI-BBS one in code page
// 437 or a VT-type one in UTF-8 (for a door told FOSSIL_CHARSET=UTF-8),
// either straight (fd:N) or through a telnet client (telnet:N) that answers
// the door's negotiation and sends Enter as CR NUL, as telnet clients do.
#pragma once

#include "host/codec/cp437.h"
#include "tests/harness/caller_harness.h"
#include "tests/harness/vterm_screen.h"

#include <libtelnet.h>
#include <string>
#include <string_view>

namespace e2e {

class CallerTerminal {
  public:
    CallerTerminal(harness::Program& door, bool telnet,
                   harness::Charset charset = harness::Charset::Cp437)
        : door_(door), charset_(charset), screen_(charset) {
        if (telnet) {
            telnet_ = telnet_init(ClientOptions, OnEvent, 0, this);
        }
    }
    ~CallerTerminal() {
        if (telnet_ != nullptr) {
            telnet_free(telnet_);
        }
    }
    CallerTerminal(const CallerTerminal&) = delete;
    CallerTerminal& operator=(const CallerTerminal&) = delete;

    // Waits until `needle`, bytes as the door writes them (sent as UTF-8 to
    // a UTF-8 terminal), comes on the line after the end of what the last
    // Await found, then shows everything that came so far. False at the
    // deadline, or as soon as the door waits for keys in vain.
    bool Await(std::string_view designed,
               std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::string needle = AsSent(designed);
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            std::size_t at = door_.LineBytes().find(needle, mark_);
            if (at != std::string::npos) {
                mark_ = at + needle.size();
                Update();
                return true;
            }
            if (std::chrono::steady_clock::now() >= deadline || door_.WaitsInVain()) {
                Update();
                return false;
            }
            // Takes in what arrives for a moment (the needle never matches).
            door_.AwaitLine(std::string_view("\0\0\0\0", 4), std::chrono::milliseconds(20));
        }
    }

    // Shows whatever has come on the line so far.
    void Update() {
        const std::string& raw = door_.LineBytes();
        std::string_view fresh(raw.data() + shown_, raw.size() - shown_);
        shown_ = raw.size();
        if (telnet_ != nullptr) {
            telnet_recv(telnet_, fresh.data(), fresh.size());
        } else {
            Show(fresh);
        }
    }

    // The caller types: in telnet, data goes escaped and Enter as CR NUL.
    void Type(std::string_view keys) {
        if (telnet_ == nullptr) {
            door_.SendLine(keys);
            return;
        }
        for (char c : keys) {
            if (c == '\r') {
                telnet_send(telnet_, "\r\0", 2);
            } else {
                telnet_send(telnet_, &c, 1);
            }
        }
    }

    const harness::VtermScreen& Screen() const { return screen_; }
    // The door's bytes as they go to this terminal.
    std::string AsSent(std::string_view designed) const {
        if (charset_ == harness::Charset::Cp437) {
            return std::string(designed);
        }
        std::string out;
        for (unsigned char b : designed) {
            out += host::Cp437ForUtf8Terminal(b);
        }
        return out;
    }
    // The data bytes the terminal was given (telnet decoded).
    const std::string& Data() const { return data_; }

  private:
    void Show(std::string_view bytes) {
        data_ += bytes;
        screen_.Feed(bytes);
    }

    static void OnEvent(telnet_t*, telnet_event_t* ev, void* user) {
        auto& self = *static_cast<CallerTerminal*>(user);
        switch (ev->type) {
        case TELNET_EV_DATA: self.Show(std::string_view(ev->data.buffer, ev->data.size)); break;
        case TELNET_EV_SEND:
            self.door_.SendLine(std::string_view(ev->data.buffer, ev->data.size));
            break;
        default: break;
        }
    }

    // The client lets the door echo and go character at a time, binary.
    static constexpr telnet_telopt_t ClientOptions[] = {
        {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
        {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
        {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
        {-1, 0, 0},
    };

    harness::Program& door_;
    harness::Charset charset_;
    telnet_t* telnet_ = nullptr;
    std::size_t shown_ = 0;
    std::size_t mark_ = 0;
    std::string data_;
    harness::VtermScreen screen_;
};

} // namespace e2e
