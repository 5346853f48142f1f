// The door played end to end for the editor: a node directory with the drop
// files, tovri4.cfg, usernum.tvr and a gfiles directory; the caller's keys
// typed all at once, from the main menu's W to the final Q; then the bytes
// the caller saw and the saved auto.msg. The tables of sessions play here.
#pragma once

#include "tests/harness/caller_harness.h"
#include "tests/harness/editor_texts.h"
#include "tests/harness/node.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <string_view>

namespace editor_e2e {

using namespace std::chrono_literals;
using namespace harness::editor;

const std::string MainMenuStart = "What would you like to do? ";
const std::string EditorStart = "You may now write a new auto-msg for Test Bbs\r\n";
const std::string OldMessage = "Someone #1 on 01-01-99 at 00:00:00\x01\r\n \r\nold\x01\r\n";

// What the editor shows when it starts.
inline std::string Opening() {
    return EditorStart + "\r\nYou have a maximum of 25 lines.\r\n" +
           "Enter \"/HELP\" for help with commands\r\n" + Rule + "\r\n";
}

// A stored line as the message display shows it, without ANSI graphics:
// its final hard return mark is not sent.
inline std::string Shown(std::string_view line) {
    std::string out = "." + Rub;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\x03') {
            ++i; // a colour code shows nothing
            continue;
        }
        if (i + 1 == line.size() && line[i] == '\x01') {
            break;
        }
        out += line[i];
    }
    return out + "." + Rub;
}

// The save's two status texts, each wiped out again.
inline std::string Saved() {
    return "\r\nSaving your Auto-Message......" + Times(30, Rub) +
           "Your Auto-Message is now saved" + Times(30, Rub);
}

// The bytes of the first editor run: from its first line up to the main menu
// that follows it (or the end, when the door ended in the editor).
inline std::string EditorPart(const std::string& shown) {
    std::size_t from = shown.find(EditorStart);
    if (from == std::string::npos) {
        return "(no editor in: " + harness::Visible(shown) + ")";
    }
    std::size_t to = shown.find(MainMenuStart, from);
    return shown.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// The bytes from the first typed key of the first editor run up to the main
// menu after it (or the end), with the menu's colour sequence left out.
inline std::string TypedPart(const std::string& shown) {
    std::size_t from = shown.find(Rule + "\r\n", shown.find("You may now write"));
    if (from == std::string::npos) {
        return "(no editor in: " + harness::Visible(shown) + ")";
    }
    from += Rule.size() + 2;
    std::size_t to = shown.find(MainMenuStart, from);
    if (to == std::string::npos) {
        return shown.substr(from);
    }
    if (to >= from + 12 && shown[to - 12] == '\x1b') {
        to -= 12;
    }
    return shown.substr(from, to - from);
}

struct Session {
    int exitCode = -1;
    std::string shown; // the caller's screen: the line, or the local copy in local mode
    std::string local; // the local console
};

// Where the caller sits: on the line (COM1, bound to a socketpair), or at
// the local keyboard (COM0), where the local console is the screen.
enum class Side { Line, Local };

// The node of the editor's sessions: TEST BBS, John Doe, user number 12.
inline harness::Node EditorNode(bool graphics = false, Side side = Side::Line) {
    harness::Node node;
    node.DropFiles({.bbsName = "TEST BBS",
                    .port = side == Side::Line ? "COM1" : "COM0",
                    .graphics = graphics ? "1" : "0"})
        .Gfiles()
        .UserNumber("12");
    return node;
}

// Runs the door with the keys typed ahead and waits for its end. On the
// line, the local console must carry the same editor bytes.
inline Session RunEditor(const harness::Node& node, std::string_view keys, Side side = Side::Line) {
    harness::StartOptions opts =
        node.Options(side == Side::Line ? harness::LineKind::Fd : harness::LineKind::None);
    if (side == Side::Local) {
        opts.stdinBytes = std::string(keys);
    }
    harness::Program door(opts);
    if (side == Side::Line) {
        door.SendLine(keys);
    }
    Session s;
    s.exitCode = door.Wait(60s);
    s.local = door.LocalBytes();
    s.shown = side == Side::Local ? s.local : door.LineBytes();
    // Past the door's end the local console has its exit report as well.
    std::string seen = TypedPart(s.shown);
    EXPECT_EQ(harness::Visible(TypedPart(s.local).substr(0, seen.size())), harness::Visible(seen))
        << "the local copy";
    return s;
}

// The expected screen with ANSI graphics: a colour sequence goes out only
// when the colour changes.
class ColourScreen {
  public:
    explicit ColourScreen(int fg, int bg = 0, int blink = 0) : fg_(fg), bg_(bg), blink_(blink) {}
    ColourScreen& Put(int fg, std::string_view text, int bg = 0, int blink = 0) {
        if (fg != fg_ || bg != bg_ || blink != blink_) {
            fg_ = fg;
            bg_ = bg;
            blink_ = blink;
            int f = fg > 7 ? fg - 8 : fg;
            static const char ansi[] = "04261537";
            out_ += "\x1b[";
            out_ += blink == 1 ? std::string(fg > 7 ? "1" : "0") + ";5"
                               : std::string("0;") + (fg > 7 ? "1" : "0");
            out_ += std::string(";3") + ansi[f] + ";4" + ansi[bg] + "m";
        }
        out_ += text;
        return *this;
    }
    // Output that carries no colour: line ends, rub-outs.
    ColourScreen& Raw(std::string_view text) {
        out_ += text;
        return *this;
    }
    const std::string& Bytes() const { return out_; }

  private:
    int fg_, bg_, blink_;
    std::string out_;
};

// auto.msg checked whole: the header by its pattern, the rest byte for byte.
inline void ExpectMessage(const std::string& file, const std::string& lines) {
    static const std::regex header(
        "John Doe #12 on \\d\\d-\\d\\d-\\d\\d at \\d\\d:\\d\\d:\\d\\d\x01\r\n \r\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(file, m, header, std::regex_constants::match_continuous))
        << harness::Visible(file);
    EXPECT_EQ(harness::Visible(file.substr(static_cast<std::size_t>(m.length(0)))),
              harness::Visible(lines));
}

// Lines of a message file: each with CR LF.
inline std::string FileLines(std::initializer_list<std::string> lines) {
    std::string out;
    for (const std::string& l : lines) {
        out += l + "\r\n";
    }
    return out;
}

// The editor's bytes up to the door's end (its clear screen).
inline std::string UpToDoorEnd(const std::string& part) {
    return part.substr(0, part.find('\f'));
}

// The door ended normally from the editor: the farewell, the sysop-log line,
// and the old message where it was.
inline void ExpectDoorEnded(const harness::Node& node, const Session& s) {
    EXPECT_EQ(s.exitCode, 0);
    EXPECT_NE(s.shown.find("Thanks for using this Vantor utility by Kaldoren"), std::string::npos)
        << harness::Visible(s.shown);
    EXPECT_TRUE(
        std::regex_match(node.Gfile("sysop.log"), std::regex(" \\[> John Doe entered a velloran at "
                                                             "\\d\\d:\\d\\d:\\d\\d\r\n")))
        << harness::Visible(node.Gfile("sysop.log"));
    EXPECT_EQ(harness::Visible(node.Gfile("auto.msg")), harness::Visible(OldMessage))
        << "the old message stays";
}

// One session of an editor table: the caller's keys from the main menu's W
// on, what the screen shows from the first typed key until the main menu
// comes back, and what auto.msg holds after its header. A session without a
// message ends the door in the editor: then what the editor shows up to the
// door's end, with the door's normal end and the old message kept.
struct EditorCase {
    const char* name;
    std::string keys;
    std::string transcript;
    std::string message; // empty: the door ends in the editor
    bool graphics = false;
    std::string alsoShown = {}; // bytes that stand somewhere on the screen
};

inline void PrintTo(const EditorCase& c, std::ostream* os) {
    *os << c.name;
}

inline std::string CaseName(const testing::TestParamInfo<EditorCase>& info) {
    return info.param.name;
}

inline void PlaySession(const EditorCase& c) {
    harness::Node node = EditorNode(c.graphics);
    bool endsInEditor = c.message.empty();
    if (endsInEditor) {
        node.WriteGfile("auto.msg", OldMessage);
    }
    Session s = RunEditor(node, c.keys);
    if (endsInEditor) {
        EXPECT_EQ(harness::Visible(UpToDoorEnd(EditorPart(s.shown).substr(Opening().size()))),
                  harness::Visible(c.transcript));
        ExpectDoorEnded(node, s);
        return;
    }
    EXPECT_EQ(s.exitCode, 0);
    if (!c.alsoShown.empty()) {
        EXPECT_NE(s.shown.find(c.alsoShown), std::string::npos) << harness::Visible(s.shown);
    }
    EXPECT_EQ(harness::Visible(TypedPart(s.shown)), harness::Visible(c.transcript));
    ExpectMessage(node.Gfile("auto.msg"), c.message);
}

} // namespace editor_e2e
