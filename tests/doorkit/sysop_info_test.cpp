// The sysop information screen on the text screen: the whole 80 by 25 grid
// against its golden image, the values' forms, and the screen cleared after.
#include "doorkit/caller_info.h"
#include "doorkit/door_io.h"
#include "doorkit/drop_file.h"
#include "doorkit/kit_start.h"
#include "doorkit/sysop_info.h"
#include "host/base/clock.h"
#include "host/base/local_console.h"
#include "host/base/testing.h"
#include "host/base/text_screen.h"
#include "tests/harness/node.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The golden caller: a speed with no blank, a negative time, a flag byte
// of 3, a converted QuickBBS EXITINFO.BBS, and a location that runs over
// the right border into the next row.
void GoldenCaller() {
    // Resets first, because the fields not set below would otherwise keep what an earlier case
    // left. ExitPath is one: a row of ValueForms changes it.
    KitStartValues();
    CallerInfo.UserName = "Marten Oakridge";
    CallerInfo.Location =
        "Upper Fennick Hollow by the Old Mill Road, North Tarrow Shire, Westmarch";
    // With no blank in it, this speed is shown as an empty field; the "no blank, no speed" row of
    // ValueForms checks the same value.
    CallerInfo.Baud = "19200";
    CallerInfo.Security = 65535;
    CallerInfo.TimeLeft = -5;
    CallerInfo.FlagsA = FlagText(3);
    CallerInfo.FlagsB = FlagText(128);
    CallerInfo.FlagsC = FlagText(0);
    CallerInfo.FlagsD = FlagText(0x55);
    CallerInfo.LocalMode = false;
    CallerInfo.BbsType = BbsType::QuickBbs;
    CallerInfo.Node = '1';
    CallerInfo.StartTime = "09:05:03";
    CallerInfo.StartDate = "Sat, Dec 21, 2024";
    // One row of ValueForms turns this off, so it has to be set again for the rows after it.
    DoorState.OutBuffered = true;
}

// The grid as 25 rows of UTF-8 text and 25 rows of one hex digit per cell.
std::vector<std::string> GridText() {
    std::vector<std::string> rows;
    // Screen coordinates count from 1, column first, so the loops run to 25 and 80 inclusive.
    for (int y = 1; y <= 25; ++y) {
        std::string row;
        for (int x = 1; x <= 80; ++x) {
            // One cell can become several bytes of UTF-8, so a row may be longer than 80 bytes
            // although it holds 80 cells.
            row += host::ScreenGlyph(host::ScreenCellAt(x, y).Ch, true);
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> GridAttrs() {
    std::vector<std::string> rows;
    for (int y = 1; y <= 25; ++y) {
        std::string row;
        for (int x = 1; x <= 80; ++x) {
            std::uint8_t a = host::ScreenCellAt(x, y).Attr;
            // One digit is enough for attributes 0 to 15, such as 15 as F. Anything higher, such
            // as 0x1E, becomes '?' instead of indexing past the digits.
            row += a < 16 ? "0123456789ABCDEF"[a] : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// A line end at the very end of the file adds no empty row, and Joined puts one after each row
// again. A fixture therefore compares equal with or without its last line end.
std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> out;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

// Comparing one long string rather than a vector lets a failed EXPECT_EQ print a line-by-line
// difference.
std::string Joined(const std::vector<std::string>& rows) {
    std::string s;
    for (const auto& r : rows) {
        s += r + "\n";
    }
    return s;
}

// Reads the raw character bytes of one row without turning them into glyphs, so it suits plain
// ASCII values. The run must end by column 80, since nothing here wraps or stops at the border.
std::string Value(int x, int y, int len) {
    std::string s;
    for (int i = 0; i < len; ++i) {
        s += static_cast<char>(host::ScreenCellAt(x + i, y).Ch);
    }
    return s;
}

class SysopInfoTest : public ::testing::Test {
  protected:
    // The attribute is set for each test because the last one in this file changes it to 0x1E.
    void SetUp() override {
        GoldenCaller();
        host::LocalTextAttr = 0x07;
    }
};

TEST_F(SysopInfoTest, GoldenScreen) {
    DrawSysopInfo();
    EXPECT_EQ(Joined(GridText()), Joined(Lines(harness::Fixture("sysop/info_screen.txt"))));
    EXPECT_EQ(Joined(GridAttrs()), Joined(Lines(harness::Fixture("sysop/info_screen.attr"))));
}

TEST_F(SysopInfoTest, ValueForms) {
    struct Case {
        const char* what;
        void (*set)();
        int x, y;
        std::string shown; // followed by a blank inside the frame
    } cases[] = {
        {"speed before the first blank", [] { CallerInfo.Baud = "2400 BAUD,N,8,1"; }, 13, 6,
         "2400 "},
        {"speed cut to 6", [] { CallerInfo.Baud = "1234567 BAUD"; }, 13, 6, "123456 "},
        {"no blank, no speed", [] { CallerInfo.Baud = "19200"; }, 13, 6, "      "},
        {"blank first, no speed", [] { CallerInfo.Baud = " 2400"; }, 13, 6, "      "},
        {"time -1", [] { CallerInfo.TimeLeft = -1; }, 13, 8, "-1 "},
        {"time at its lowest", [] { CallerInfo.TimeLeft = -32768; }, 13, 8, "-32768 "},
        {"time 0", [] { CallerInfo.TimeLeft = 0; }, 13, 8, "0 "},
        {"security 65535", [] { CallerInfo.Security = 65535; }, 13, 7, "65535 "},
        {"security 7", [] { CallerInfo.Security = 7; }, 13, 7, "7 "},
        {"not converted", [] { CallerInfo.BbsType = BbsType::RemoteAccess; }, 54, 4,
         "RemoteAccess "},
        {"converted", [] { CallerInfo.BbsType = BbsType::QuickBbs; }, 54, 4, "QuickBBS "},
        {"buffers off",
         [] {
             // The golden location is 72 characters long, enough to run into the values on the
             // right. The short one keeps it out of the cells this row reads.
             DoorState.OutBuffered = false;
             CallerInfo.Location = "Tarrow";
         },
         54, 5, "OFF "},
        {"local mode", [] { CallerInfo.LocalMode = true; }, 54, 8, "ON "},
        {"exit path", [] { CallerInfo.ExitPath = "C:\\BBS\\NODE3\\"; }, 54, 9, "C:\\BBS\\NODE3\\ "},
        {"node", [] { CallerInfo.Node = '7'; }, 54, 12, "7 "},
        {"flags", [] { CallerInfo.FlagsC = FlagText(1); }, 13, 11, "X------- "},
    };
    for (const auto& c : cases) {
        // Restores the golden caller before each row, so that a row differs from it in just the
        // fields its own setter touches.
        GoldenCaller();
        c.set();
        DrawSysopInfo();
        // The blank closing each expected text is compared too, so a value with extra characters
        // behind it fails: "7 " would not match "75".
        EXPECT_EQ(Value(c.x, c.y, static_cast<int>(c.shown.size())), c.shown) << c.what;
        // Where nothing is written the box's blank inside shows.
        std::uint8_t attr = c.shown.front() == ' ' ? 15 : 2;
        // A row whose text starts with a blank expects no value there, hence the box's attribute
        // 15. The others expect 2, the colour of a written value.
        EXPECT_EQ(host::ScreenCellAt(c.x, c.y).Attr, attr) << c.what;
    }
}

// Kept outside the test because the hook is a lambda without captures and can't reach a local
// variable.
int explodeFrames = 0;

TEST_F(SysopInfoTest, ShownForHalfASecondThenTheScreenIsBlank) {
    host::LocalTextAttr = 0x1E;
    explodeFrames = 0;
    host::SetScreenFrameHook([] { ++explodeFrames; });
    std::int64_t start = host::SteadyMs();
    ShowSysopInfo();
    std::int64_t took = host::SteadyMs() - start;
    // Taken out before the checks, so that a failed ASSERT can't leave the hook counting in later
    // tests.
    host::SetScreenFrameHook(nullptr);
    EXPECT_EQ(explodeFrames, 38);
    // Only the lower bound is checked, as a busy machine may take any time longer.
    EXPECT_GE(took, 500);
    // 2000 cells are the whole 80 by 25 screen. Each must be a blank in 0x1E, the attribute set
    // before the call, and ASSERT stops at the first wrong cell instead of reporting up to 2000.
    for (int c = 0; c < 2000; ++c) {
        ASSERT_EQ(host::ScreenSnapshot()[c], (host::ScreenCell{' ', 0x1E})) << c;
    }
}

} // namespace
