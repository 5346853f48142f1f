// Bad input from callers: what one caller stored or typed reaches the next
// caller and the sysop as text, never as protocol commands, terminal
// control codes, a path or a command.
#include "tests/e2e/caller_terminal.h"
#include "tests/harness/caller_harness.h"
#include "tests/harness/vterm_screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <libtelnet.h>
#include <string>
#include <vector>

using harness::Visible;
using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {

const std::string PromptEnd = "What do you want to do <RWQ> ? ";
const std::string PausePrompt = "-[Press any key to continue]-";

harness::Node CallNode(const std::string& port) {
    harness::Node node;
    node.DropFiles({.port = port}).Gfiles().UserNumber("7");
    return node;
}

// A telnet client that counts every command it is given besides the
// negotiation of the door's start.
struct CountingClient {
    telnet_t* t = nullptr;
    std::string data;
    int commands = 0;
    static void OnEvent(telnet_t*, telnet_event_t* ev, void* user) {
        auto& self = *static_cast<CountingClient*>(user);
        switch (ev->type) {
        case TELNET_EV_DATA: self.data.append(ev->data.buffer, ev->data.size); break;
        case TELNET_EV_SEND:
        case TELNET_EV_WARNING: break;
        default: ++self.commands; break;
        }
    }
    CountingClient() {
        static const telnet_telopt_t none[] = {{-1, 0, 0}};
        t = telnet_init(none, OnEvent, 0, this);
    }
    ~CountingClient() { telnet_free(t); }
    void Feed(std::string_view bytes) { telnet_recv(t, bytes.data(), bytes.size()); }
};

// A message holding telnet's command byte followed by command bytes
// (interrupt process, DO ECHO, the start of a subnegotiation) goes to a
// telnet caller with each 255 doubled: the client sees the bytes as data.
TEST(Security, StoredTelnetCommandsReachATelnetCallerAsData) {
    harness::Node node = CallNode("COM1");
    const std::string hostile = "AB\xFF\xF4\xFF\xFD\x01\xFF\xFA\x18\x01\xFF\xF0"
                                "CD";
    node.Write("gfiles/auto.msg", hostile + "\x01\r\n");
    harness::StartOptions opts;
    opts.directory = node.Path();
    opts.line = harness::LineKind::Telnet;
    harness::Program door(opts);
    ASSERT_TRUE(door.AwaitLine(PromptEnd)) << Visible(door.LineBytes());
    std::size_t menuEnd = door.LineBytes().size();
    door.SendLine("R");
    ASSERT_TRUE(door.AwaitLine(PausePrompt)) << Visible(door.LineBytes());

    CountingClient client;
    client.Feed(door.LineBytes().substr(0, menuEnd)); // the door's offers
    int atStart = client.commands;
    client.data.clear();
    client.Feed(door.LineBytes().substr(menuEnd));
    EXPECT_EQ(client.commands, atStart) << Visible(door.LineBytes().substr(menuEnd));
    EXPECT_NE(client.data.find("."
                               "\b \b" +
                               hostile + "."),
              std::string::npos)
        << Visible(client.data);
    door.SendLine(" Q");
    EXPECT_EQ(door.Wait(), 0);
}

// Whether `s` is UTF-8 throughout; its code points go to `cps`.
bool DecodeUtf8(std::string_view s, std::vector<std::uint32_t>& cps) {
    for (std::size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) {
            return false;
        }
        std::uint32_t cp = len == 1 ? b : b & (0x7F >> len);
        for (int k = 1; k < len; ++k) {
            auto c = static_cast<unsigned char>(s[i + k]);
            if ((c >> 6) != 2) {
                return false;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        cps.push_back(cp);
        i += static_cast<std::size_t>(len);
    }
    return true;
}

// Bytes 128 to 159.
std::string HighBytes() {
    std::string high;
    for (int b = 128; b < 160; ++b) {
        high += static_cast<char>(b);
    }
    return high;
}

// What a UTF-8 terminal receives: UTF-8 throughout, and no C1 control code
// (which bytes 128 to 159 sent raw would be there).
void ExpectUtf8WithoutC1Controls(const std::string& local) {
    std::vector<std::uint32_t> cps;
    ASSERT_TRUE(DecodeUtf8(local, cps)) << Visible(local);
    for (std::uint32_t cp : cps) {
        EXPECT_FALSE(cp >= 0x80 && cp <= 0x9F) << "C1 control U+" << std::hex << cp;
    }
}

// Bytes 128 to 159 of a stored message are code page 437 letters (Ç to ƒ).
// On the sysop's UTF-8 terminal they must come as those letters: sent raw
// they would be C1 control codes there (155 is CSI, 144 DCS, 157 OSC).
TEST(Security, HighBytesReachAUtf8ConsoleAsCodePage437Letters) {
    harness::Node node = CallNode("COM0");
    const std::string high = HighBytes();
    node.Write("gfiles/auto.msg", high + "\x01\r\n");
    harness::StartOptions opts;
    opts.directory = node.Path();
    opts.terminal = true;
    harness::Program door(opts);
    ASSERT_TRUE(door.AwaitLocal(PromptEnd)) << Visible(door.LocalBytes());
    door.SendLocal("R");
    ASSERT_TRUE(door.AwaitLocal(PausePrompt)) << Visible(door.LocalBytes());
    door.SendLocal(" Q");
    EXPECT_EQ(door.Wait(), 0);

    const std::string& local = door.LocalBytes();
    ASSERT_NO_FATAL_FAILURE(ExpectUtf8WithoutC1Controls(local));
    const std::string letters = "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ";
    EXPECT_EQ(harness::Cp437ToUtf8(high), letters);
    EXPECT_NE(local.find(letters), std::string::npos) << Visible(local);

    // The terminal shows them as one row of letters, two rows above the
    // pause's prompt, after the rule.
    harness::VtermScreen screen(harness::Charset::Utf8);
    screen.Feed(local.substr(0, local.find(PausePrompt) + PausePrompt.size()));
    int prompt = screen.CursorRow();
    EXPECT_EQ(screen.RowText(prompt), PausePrompt) << screen.Text();
    EXPECT_EQ(screen.RowText(prompt - 3), letters) << screen.Text();
}

// The same message bytes on the sysop's terminal in a C locale, which may
// be in an 8-bit mode (the Linux console outside UTF-8): a stored CSI 6n
// and OSC title, written with the one-byte CSI and OSC, come as inert
// letters, and no byte 128 to 159 reaches the terminal at all.
TEST(Security, HighBytesNeverReachAnEightBitConsoleRaw) {
    harness::Node node = CallNode("COM0");
    node.Write("gfiles/auto.msg", "\x9B"
                                  "6n \x9D"
                                  "0;TITLE\x07 \x90q\x9C" +
                                      HighBytes() + "\x01\r\n");
    harness::StartOptions opts;
    opts.directory = node.Path();
    opts.terminal = true;
    opts.env["LC_ALL"] = "C";
    harness::Program door(opts);
    ASSERT_TRUE(door.AwaitLocal(PromptEnd)) << Visible(door.LocalBytes());
    door.SendLocal("R");
    ASSERT_TRUE(door.AwaitLocal(PausePrompt)) << Visible(door.LocalBytes());
    door.SendLocal(" Q");
    EXPECT_EQ(door.Wait(), 0);

    const std::string& local = door.LocalBytes();
    for (unsigned char b : local) {
        EXPECT_FALSE(b >= 0x80 && b <= 0x9F) << "byte " << int(b) << " in " << Visible(local);
    }
    EXPECT_NE(local.find("c6n Y0;TITLE\x07 EqL"
                         "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"),
              std::string::npos)
        << Visible(local);
}

// The stored message's lines after the header and its blank line.
std::string StoredLines(const harness::Node& node) {
    std::string msg = node.Gfile("auto.msg");
    std::size_t at = msg.find("\r\n \r\n");
    return at == std::string::npos ? "(no header in " + Visible(msg) + ")" : msg.substr(at + 5);
}

// A telnet caller types a data byte 255 (sent as 255 255) and telnet
// commands between the letters: the message holds the one byte 255 and
// the letters, and the echo goes back with the 255 doubled.
TEST(Security, TelnetCallerCommandsNeverReachTheMessage) {
    harness::Node node = CallNode("COM1");
    harness::StartOptions opts;
    opts.directory = node.Path();
    opts.line = harness::LineKind::Telnet;
    harness::Program door(opts);
    ASSERT_TRUE(door.AwaitLine(PromptEnd)) << Visible(door.LineBytes());
    door.SendLine("W");
    ASSERT_TRUE(door.AwaitLine(std::string(79, '\xC4') + "\r\n")) << Visible(door.LineBytes());
    std::size_t from = door.LineBytes().size();
    // IAC IAC (data 255), IAC AYT, IAC DO ECHO, a subnegotiation, IAC NOP.
    door.SendLine("a\xFF\xFF"
                  "b\xFF\xF6"
                  "c\xFF\xFD\x01"
                  "d\xFF\xFA\x18\x00xterm\xFF\xF0"
                  "e\xFF\xF1"
                  "f\r\x00"s);
    ASSERT_TRUE(door.AwaitLine("f\r\n")) << Visible(door.LineBytes());
    EXPECT_NE(door.LineBytes().find("a\xFF\xFF"
                                    "bcdef\r\n",
                                    from),
              std::string::npos)
        << Visible(door.LineBytes().substr(from));
    door.SendLine("/ES\r\x00"s);
    ASSERT_TRUE(door.AwaitLine("now saved", 20s)) << Visible(door.LineBytes());
    door.SendLine("Q");
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_EQ(Visible(StoredLines(node)), Visible("a\xFF"
                                                  "bcdef\x01\r\n"));
}

// A caller on the line types bytes 128 to 159: the sysop's UTF-8 terminal
// shows their echo as code page 437 letters, and the message keeps the
// bytes themselves.
TEST(Security, TypedHighBytesEchoOnAUtf8ConsoleAsLetters) {
    harness::Node node = CallNode("COM1");
    const std::string high = HighBytes();
    harness::StartOptions opts;
    opts.directory = node.Path();
    opts.line = harness::LineKind::Fd;
    opts.terminal = true;
    harness::Program door(opts);
    ASSERT_TRUE(door.AwaitLine(PromptEnd)) << Visible(door.LineBytes());
    door.SendLine("W");
    ASSERT_TRUE(door.AwaitLine(std::string(79, '\xC4') + "\r\n")) << Visible(door.LineBytes());
    door.SendLine(high + "\r");
    ASSERT_TRUE(door.AwaitLine(high + "\r\n")) << Visible(door.LineBytes());
    door.SendLine("/ES\r");
    ASSERT_TRUE(door.AwaitLine("now saved", 20s)) << Visible(door.LineBytes());
    door.SendLine("Q");
    EXPECT_EQ(door.Wait(), 0);

    const std::string& local = door.LocalBytes();
    ASSERT_NO_FATAL_FAILURE(ExpectUtf8WithoutC1Controls(local));
    EXPECT_NE(local.find(harness::Cp437ToUtf8(high) + "\r"), std::string::npos) << Visible(local);
    EXPECT_EQ(Visible(StoredLines(node)), Visible(high + "\x01\r\n"));
}

// Nothing a caller types is ever used as a path or a command: lines that
// look like paths, shell commands and format strings, also given to the
// edit menu's line-number prompt and the update command, stay message text
// and make no file anywhere.
TEST(Security, TypedPathsAndCommandsStayMessageText) {
    harness::Node node = CallNode("COM1");
    const std::vector<std::string> hostile = {
        "../../../../etc/passwd",
        "C:\\BBS\\GFILES\\..\\..\\pwned0",
        "`touch pwned1`",
        "$(touch pwned2)",
        "; touch pwned3 | sh &",
        "%s%s%n%x ${HOME} \\x41",
        "sysop.log",
    };
    std::string before = node.List();
    std::string gfilesBefore = node.List("gfiles");
    harness::StartOptions opts;
    opts.directory = node.Path();
    opts.line = harness::LineKind::Fd;
    harness::Program door(opts);
    ASSERT_TRUE(door.AwaitLine(PromptEnd)) << Visible(door.LineBytes());
    std::string keys = "W";
    for (const auto& line : hostile) {
        keys += line + "\r";
    }
    // The edit menu: update line 7 with a path as its new part, delete a
    // line whose number is answered with a path, save.
    keys += "/EX\rU7\rsysop.log/../pwned4\rD../\rS";
    door.SendLine(keys);
    ASSERT_TRUE(door.AwaitLine("now saved", 30s)) << Visible(door.LineBytes());
    door.SendLine("Q");
    EXPECT_EQ(door.Wait(), 0);

    std::string want;
    for (std::size_t i = 0; i + 1 < hostile.size(); ++i) {
        want += hostile[i] + "\x01\r\n";
    }
    want += "../pwned4\x01\r\n";
    EXPECT_EQ(Visible(StoredLines(node)), Visible(want));
    EXPECT_EQ(node.List(), before);
    EXPECT_EQ(node.List("gfiles"), "auto.msg\nsysop.log\n");
    EXPECT_EQ(gfilesBefore, "");
    std::string log = node.Read("gfiles/sysop.log");
    EXPECT_EQ(log.rfind(" [> John Doe entered a velloran at ", 0), 0u) << Visible(log);
    for (const std::string& dir : {std::string("/"), node.Path() + "/..", node.Path()}) {
        for (int k = 0; k <= 4; ++k) {
            std::string path = dir + "/pwned" + std::to_string(k);
            EXPECT_FALSE(std::filesystem::exists(path)) << path;
        }
    }
}

} // namespace

// Escape sequences in a stored message, the BBS name and the caller's name
// reach the sysop's terminal only as far as a PC's ANSI driver acts on
// them: colour, cursor, erase and its modes arrive, every other sequence
// is dropped whole, payload and all. The caller's line keeps every byte.
TEST(Security, TheSysopsTerminalGetsOnlyWhatAPcDriverActsOn) {
    const std::vector<std::string> dropped = {
        "\x1b]0;title payload\x07",     // set the title
        "\x1b]52;c;Y2xpcGJvYXJk\x1b\\", // write the clipboard
        "\x1bPdcs payload\x1b\\",       // DCS
        "\x1b_apc payload\x1b\\",       // APC
        "\x1b^pm payload\x1b\\",        // PM
        "\x1bXsos payload\x1b\\",       // SOS
        "\x1b[6n",                      // report the cursor
        "\x1b[21t",                     // report the title
        "\x1b[?1000h",                  // report the mouse
        "\x1b[2h",                      // lock the keyboard
        "\x1b[>c",                      // report the terminal
        "\x1b"
        "c",      // reset it
        "\x1b(0", // line drawing characters
    };
    const std::vector<std::string> passed = {
        "\x1b[0;1;33;44m", "\x1b[2A", "\x1b[10;5H", "\x1b[3;7f", "\x1b[K",
        "\x1b[s",          "\x1b[u",  "\x1b[=7h",   "\x1b[?7l",
    };
    std::string text = "Start ";
    for (std::size_t i = 0; i < dropped.size(); ++i) {
        text += dropped[i] + passed[i % passed.size()] + "|";
    }
    harness::Node node;
    node.DropFiles({.bbsName = "EVIL\x1b]0;bbs payload\x07 BBS",
                    .port = "COM1",
                    .first = "MAL\x1b[6nLORY",
                    .graphics = "1"})
        .Gfiles()
        .UserNumber("7");
    node.Write("gfiles/auto.msg", text + " End\x01\r\n");
    harness::StartOptions opts;
    opts.directory = node.Path();
    opts.line = harness::LineKind::Fd;
    opts.terminal = true;
    opts.exactScreen = true;
    harness::Program door(opts);
    const std::string colourPromptEnd = "\x1b[0;1;37;40m ? ";
    ASSERT_TRUE(door.AwaitLine(colourPromptEnd)) << Visible(door.LineBytes());
    door.SendLine("R");
    ASSERT_TRUE(door.AwaitLine("Press any key to continue")) << Visible(door.LineBytes());
    door.SendLine(" Q");
    EXPECT_EQ(door.Wait(), 0);

    const std::string& screen = door.LocalBytes();
    ASSERT_NE(screen.find(" End"), std::string::npos) << Visible(screen);
    for (const std::string& d : dropped) {
        EXPECT_EQ(screen.find(d), std::string::npos) << Visible(d);
    }
    for (const char* payload : {"ayload", "Y2xp", "\x1b]", "\x1bP", "\x1b_", "\x1b^", "\x1bX",
                                "\x1b"
                                "c",
                                "\x1b(", "\x1b[6n", "[21t", "[?1000h", "[2h", "[>c"}) {
        EXPECT_EQ(screen.find(payload), std::string::npos) << Visible(payload);
    }
    for (const std::string& p : passed) {
        EXPECT_NE(screen.find(p), std::string::npos) << Visible(p);
    }
    // The caller's terminal gets the message exactly as stored.
    EXPECT_NE(door.LineBytes().find(text), std::string::npos) << Visible(door.LineBytes());
}
