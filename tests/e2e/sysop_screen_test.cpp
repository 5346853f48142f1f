// The sysop information screen of the real door: drawn on the local
// terminal (a pty read through a terminal emulator), then cleared, while
// the caller's line and a piped standard output receive none of it.
#include "tests/harness/caller_harness.h"
#include "tests/harness/node.h"
#include "tests/harness/vterm_screen.h"

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include <vterm.h>

namespace {

using harness::Visible;

const std::string MenuPrompt = "What do you want to do <RWQ> ? ";
const std::string Converting = "\xFE Converting EXITINFO.BBS to RA 0.03 format\r\n";
const std::string ClearSequence = "\x1b[0;37;40m\x1b[2J\x1b[H";

// The golden caller of the screen: a speed with no blank, a negative time,
// a flag byte of 3, a 644-byte EXITINFO.BBS, a location that runs over the
// frame; on COM1 with output buffering on.
harness::Node GoldenNode() {
    std::string exitinfo(644, '\0');
    exitinfo[361] = 3;
    exitinfo[362] = static_cast<char>(128);
    exitinfo[363] = 0;
    exitinfo[364] = 0x55;
    harness::Node node;
    node.DropFiles(
        {.baud = "19200",
         .first = "Marten",
         .last = "Oakridge",
         .location = "Upper Fennick Hollow by the Old Mill Road, North Tarrow Shire, Westmarch",
         .graphics = "1",
         .security = "65535",
         .timeLeft = "-5"},
        exitinfo);
    return node;
}

// The screen as rows of cells, each cell its character in UTF-8 (or, for
// attributes, one hex digit).
using Grid = std::vector<std::vector<std::string>>;

Grid FixtureGrid(const std::string& name) {
    Grid grid;
    std::istringstream in(harness::Fixture(name));
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> row;
        for (std::size_t at = 0; at < line.size();) {
            auto lead = static_cast<unsigned char>(line[at]);
            std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            row.push_back(line.substr(at, len));
            at += len;
        }
        grid.push_back(row);
    }
    return grid;
}

std::string Joined(const Grid& grid) {
    std::string s;
    for (const auto& row : grid) {
        for (const auto& cell : row) {
            s += cell;
        }
        s += "\n";
    }
    return s;
}

// An 80 by 25 terminal fed with the bytes the door wrote to it.
class Terminal {
  public:
    Terminal() : vt_(vterm_new(25, 80)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_reset(screen_, 1);
    }
    ~Terminal() { vterm_free(vt_); }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    void Feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

    // Each cell's character, a blank for an empty cell.
    Grid Text() const {
        Grid grid(25);
        for (int r = 0; r < 25; ++r) {
            for (int c = 0; c < 80; ++c) {
                VTermScreenCell cell = Cell(r, c);
                grid[r].push_back(harness::Utf8(cell.chars[0] == 0 ? ' ' : cell.chars[0]));
            }
        }
        return grid;
    }

    // Each cell's colours as the PC attribute's hex digit ('?' when the
    // background is not black or the cell blinks: the screen has neither).
    Grid Attrs() const {
        static constexpr int pcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        Grid grid(25);
        for (int r = 0; r < 25; ++r) {
            for (int c = 0; c < 80; ++c) {
                VTermScreenCell cell = Cell(r, c);
                int fg = -1;
                if (VTERM_COLOR_IS_INDEXED(&cell.fg) && !VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) &&
                    cell.fg.indexed.idx < 16) {
                    fg = pcColour[cell.fg.indexed.idx & 7] | (cell.fg.indexed.idx & 8);
                }
                bool blackBg = VTERM_COLOR_IS_INDEXED(&cell.bg) &&
                               !VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) && cell.bg.indexed.idx == 0;
                bool plain = fg >= 0 && blackBg && !cell.attrs.blink;
                grid[r].push_back(std::string(1, plain ? "0123456789ABCDEF"[fg] : '?'));
            }
        }
        return grid;
    }

  private:
    VTermScreenCell Cell(int r, int c) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
        return cell;
    }

    VTerm* vt_;
    VTermScreen* screen_;
};

// The start time and date change from run to run: checked for their form,
// then blanked. Both lie in rows 10 and 11, columns 54 to 73.
std::string StartField(const Grid& text, int row) {
    std::string s;
    for (int col = 54; col <= 73; ++col) {
        s += text[row - 1][col - 1];
    }
    return s;
}

void MaskStartFields(Grid& grid) {
    for (int row : {10, 11}) {
        for (int col = 54; col <= 73; ++col) {
            grid[row - 1][col - 1] = "#";
        }
    }
}

// The door with its local console on a pty and its caller on a
// socketpair, run until it shows the menu, then ended by a hang-up signal.
struct PtyRun {
    std::string terminal; // the bytes the pty received
    std::string line;     // the bytes the caller received
    bool reachedMenu = false;
    int code = -1;
};

enum class Console {
    Terminal, // standard input, output and error on the pty; the line on fd 3
    Stdio,    // the line on standard input and output; standard error on the pty
};

PtyRun RunOnPty(const harness::Node& node, Console console) {
    harness::StartOptions opts = node.Options(
        console == Console::Terminal ? harness::LineKind::Fd : harness::LineKind::StdioSocket);
    opts.env["OUTBUFF"] = "on";
    opts.terminal = true;
    harness::Program door(opts);
    // Either way the local copy reaches the pty.
    PtyRun run;
    run.reachedMenu = door.AwaitLocal(MenuPrompt, std::chrono::seconds(30));
    if (run.reachedMenu) {
        door.Signal(SIGTERM);
    }
    run.code = door.Wait(std::chrono::seconds(5));
    run.terminal = door.LocalBytes();
    run.line = door.LineBytes();
    return run;
}

// Checks the terminal's bytes: the screen as drawn just before the clear
// that ends it, then blank just after that clear.
void CheckTerminalShowsTheScreen(const std::string& bytes) {
    std::size_t first = bytes.find(ClearSequence);
    ASSERT_NE(first, std::string::npos) << Visible(bytes);
    std::size_t second = bytes.find(ClearSequence, first + 1);
    ASSERT_NE(second, std::string::npos) << Visible(bytes);
    std::string_view drawing(bytes.data() + first, second - first);
    // The explosion starts with a box at columns 39 to 42 and rows 7 to 10.
    EXPECT_NE(drawing.find("\x1b"
                           "7\x1b[7;39H\x1b[0;97;40m\u2554\x1b"
                           "8\x1b"
                           "7\x1b[7;40H\x1b[0;97;40m\u2550\u2550\x1b"
                           "8"),
              std::string::npos);

    Terminal term;
    term.Feed(std::string_view(bytes.data(), second));
    Grid text = term.Text();
    Grid attrs = term.Attrs();
    EXPECT_TRUE(std::regex_match(StartField(text, 10), std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2} +")))
        << StartField(text, 10);
    EXPECT_TRUE(std::regex_match(
        StartField(text, 11),
        std::regex("(Sun|Mon|Tue|Wed|Thu|Fri|Sat), [A-Z][a-z]{2} [0-9]{1,2}, [0-9]{4} +")))
        << StartField(text, 11);
    Grid wantText = FixtureGrid("sysop/info_screen.txt");
    Grid wantAttrs = FixtureGrid("sysop/info_screen.attr");
    for (Grid* g : {&text, &attrs, &wantText, &wantAttrs}) {
        MaskStartFields(*g);
    }
    EXPECT_EQ(Joined(text), Joined(wantText));
    EXPECT_EQ(Joined(attrs), Joined(wantAttrs));

    term.Feed(ClearSequence);
    EXPECT_EQ(Joined(term.Text()), Joined(Grid(25, std::vector<std::string>(80, " "))));
}

bool HasNothingOfTheScreen(const std::string& bytes) {
    for (const char* piece : {"Halvex",
                              "\x1b"
                              "7",
                              "Marten", "\xC9", "\xCD", "\u2550", "Start Date:"}) {
        if (bytes.find(piece) != std::string::npos) {
            return false;
        }
    }
    return true;
}

// The golden caller has -5 minutes left, so with a live line the door ends
// at its first check (time limit) before it says a word: the caller's line
// carries nothing at all, and nothing of the screen.
void CheckLine(const PtyRun& run) {
    EXPECT_EQ(run.line, "") << Visible(run.line);
    EXPECT_EQ(run.code, 2);
}

TEST(SysopScreen, DrawnOnTheLocalTerminalThenClearedAndNotOnTheLine) {
    harness::Node node = GoldenNode();
    PtyRun run = RunOnPty(node, Console::Terminal);
    CheckTerminalShowsTheScreen(run.terminal);
    CheckLine(run);
}

TEST(SysopScreen, WithTheLineOnStdioDrawnOnStandardError) {
    harness::Node node = GoldenNode();
    PtyRun run = RunOnPty(node, Console::Stdio);
    CheckTerminalShowsTheScreen(run.terminal);
    CheckLine(run);
}

TEST(SysopScreen, PipedStandardOutputReceivesNoneOfIt) {
    harness::Node node = GoldenNode();
    harness::StartOptions opts = node.Options(harness::LineKind::Fd);
    opts.env["OUTBUFF"] = "on";
    harness::Program door(opts);
    EXPECT_EQ(door.Wait(std::chrono::seconds(20)), 2);
    // The conversion's progress line, then straight on to the exit report.
    EXPECT_EQ(door.LocalBytes().rfind(Converting + "Program terminated\r\n", 0), 0u)
        << Visible(door.LocalBytes());
    EXPECT_TRUE(HasNothingOfTheScreen(door.LocalBytes())) << Visible(door.LocalBytes());
    EXPECT_TRUE(HasNothingOfTheScreen(door.LineBytes())) << Visible(door.LineBytes());
}

} // namespace
