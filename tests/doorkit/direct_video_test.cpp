// The direct video layer on the text screen: texts, attributes, regions,
// frames and the exploding box, read back cell by cell.
#include "doorkit/direct_video.h"
#include "host/base/testing.h"
#include "host/base/text_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::ScreenCell;
using host::ScreenCellAt;

// Every cell 'x' in attribute 7, so untouched cells are plain to see.
void FillScreen() {
    host::ScreenCleared(0x07);
    for (int y = 1; y <= 25; ++y) {
        WriteAt(1, static_cast<std::uint8_t>(y), 0x07, std::string(80, 'x'));
    }
}

std::string RowText(int y, int x1 = 1, int x2 = 80) {
    std::string s;
    for (int x = x1; x <= x2; ++x) {
        s += static_cast<char>(ScreenCellAt(x, y).Ch);
    }
    return s;
}

// The cells of the screen that differ from `before`, as "x,y" texts.
std::vector<std::string> Changed(const host::ScreenImage& before) {
    host::ScreenImage now = host::ScreenSnapshot();
    std::vector<std::string> out;
    for (int c = 0; c < 2000; ++c) {
        if (!(now[c] == before[c])) {
            out.push_back(std::to_string(c % 80 + 1) + "," + std::to_string(c / 80 + 1));
        }
    }
    return out;
}

TEST(FillText, LengthsAndTheSingleCharacterAbove80) {
    struct Case {
        std::int16_t len;
        std::string want;
    } cases[] = {
        {0, ""},   {1, "-"},   {80, std::string(80, '-')},
        {81, "-"}, {255, "-"}, {-3, ""}, // a frame narrower than its corners
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FillText(c.len, '-').view(), c.want) << "len " << c.len;
    }
}

TEST(MakeAttr, BackgroundTimesSixteenPlusForegroundInEightBits) {
    EXPECT_EQ(MakeAttr(14, 0), 14);
    EXPECT_EQ(MakeAttr(0, 7), 112);
    EXPECT_EQ(MakeAttr(12, 0), 12);
    EXPECT_EQ(MakeAttr(15, 15), 255);
    EXPECT_EQ(MakeAttr(1, 16), 1);
}

TEST(WriteAt, RunsOnIntoTheNextRow) {
    FillScreen();
    host::ScreenImage before = host::ScreenSnapshot();
    WriteAt(78, 1, 0x1E, "abcde");
    EXPECT_EQ(RowText(1, 78, 80), "abc");
    EXPECT_EQ(RowText(2, 1, 2), "de");
    EXPECT_EQ(ScreenCellAt(80, 1).Attr, 0x1E);
    EXPECT_EQ(ScreenCellAt(1, 2).Attr, 0x1E);
    EXPECT_EQ(Changed(before), (std::vector<std::string>{"78,1", "79,1", "80,1", "1,2", "2,2"}));
}

TEST(WriteAt, EmptyTextAndCellsOutsideTheScreen) {
    FillScreen();
    host::ScreenImage before = host::ScreenSnapshot();
    WriteAt(10, 10, 0x4F, "");
    EXPECT_TRUE(Changed(before).empty());

    // Past the last cell: only the cells up to (80, 25) are stored.
    WriteAt(79, 25, 0x4F, "yzw");
    EXPECT_EQ(Changed(before), (std::vector<std::string>{"79,25", "80,25"}));
    before = host::ScreenSnapshot();
    WriteAt(1, 26, 0x4F, std::string(255, 'q'));
    WriteAt(255, 255, 0x4F, std::string(255, 'q'));
    EXPECT_TRUE(Changed(before).empty());

    // Before the first cell: column 0 of row 1 lies one cell ahead of it.
    WriteAt(0, 1, 0x4F, "ab");
    EXPECT_EQ(Changed(before), (std::vector<std::string>{"1,1"}));
    EXPECT_EQ(ScreenCellAt(1, 1), (ScreenCell{'b', 0x4F}));
    before = host::ScreenSnapshot();
    WriteAt(0, 0, 0x4F, "abc");
    EXPECT_TRUE(Changed(before).empty());
}

TEST(ClearRegion, RightEdgeAbove80IsTakenAs80) {
    FillScreen();
    host::ScreenImage before = host::ScreenSnapshot();
    ClearRegion(70, 5, 95, 5, 7, 1);
    EXPECT_EQ(RowText(5, 69, 80), "x" + std::string(11, ' '));
    for (int x = 70; x <= 80; ++x) {
        EXPECT_EQ(ScreenCellAt(x, 5).Attr, 0x17) << x;
    }
    EXPECT_EQ(Changed(before).size(), 11u);
    EXPECT_EQ(RowText(6), std::string(80, 'x'));
}

TEST(DrawFrame, SingleStyleLeavesTheInsideUntouched) {
    FillScreen();
    DrawFrame(1, 1, 3, 3, 7, 0, 1);
    EXPECT_EQ(RowText(1, 1, 4), "\xDA\xC4\xBFx");
    EXPECT_EQ(RowText(2, 1, 4), "\xB3x\xB3x");
    EXPECT_EQ(RowText(3, 1, 4), "\xC0\xC4\xD9x");
    EXPECT_EQ(RowText(4, 1, 4), "xxxx");
}

TEST(DrawFrame, EveryStyle) {
    struct Case {
        std::int16_t style;
        std::string top, side, bottom; // a 4 by 3 frame
    } cases[] = {
        {0, "    ", " xx ", "    "},
        {1, "\xDA\xC4\xC4\xBF", "\xB3xx\xB3", "\xC0\xC4\xC4\xD9"},
        {2, "\xC9\xCD\xCD\xBB", "\xBAxx\xBA", "\xC8\xCD\xCD\xBC"},
        {3, "\xD6\xC4\xC4\xB7", "\xBAxx\xBA", "\xD3\xC4\xC4\xBD"},
        {4, "\xD5\xCD\xCD\xB8", "\xB3xx\xB3", "\xD4\xCD\xCD\xBE"},
        {65, "AAAA", "AxxA", "AAAA"},
        {321, "AAAA", "AxxA", "AAAA"}, // 0141h: its low byte
        {5, "\x05\x05\x05\x05", "\x05xx\x05", "\x05\x05\x05\x05"},
    };
    for (const auto& c : cases) {
        FillScreen();
        DrawFrame(10, 5, 13, 7, 11, 4, c.style);
        EXPECT_EQ(RowText(5, 10, 13), c.top) << "style " << c.style;
        EXPECT_EQ(RowText(6, 10, 13), c.side) << "style " << c.style;
        EXPECT_EQ(RowText(7, 10, 13), c.bottom) << "style " << c.style;
        EXPECT_EQ(ScreenCellAt(10, 5).Attr, 0x4B);
        EXPECT_EQ(ScreenCellAt(13, 6).Attr, 0x4B);
        EXPECT_EQ(ScreenCellAt(11, 6).Attr, 0x07);
    }
}

TEST(DrawBox, FrameThenTheInsideCleared) {
    FillScreen();
    DrawBox(2, 2, 6, 5, 14, 1, 2);
    EXPECT_EQ(RowText(2, 1, 7), "x\xC9\xCD\xCD\xCD\xBBx");
    EXPECT_EQ(RowText(3, 1, 7), "x\xBA   \xBAx");
    EXPECT_EQ(RowText(4, 1, 7), "x\xBA   \xBAx");
    EXPECT_EQ(RowText(5, 1, 7), "x\xC8\xCD\xCD\xCD\xBCx");
    EXPECT_EQ(ScreenCellAt(4, 3), (ScreenCell{' ', 0x1E}));
}

// The frames of an explosion as the frame hook sees them: each frame on a
// screen cleared after the one before, so it shows that frame's box alone.
struct Box {
    int left, top, right, bottom;
    friend bool operator==(const Box&, const Box&) = default;
};

std::vector<Box> frames;
std::vector<std::string> frameFaults;

// The one box drawn in attribute 15 on a screen of attribute 0: its
// bounds, checked to be a whole double frame with a blank inside.
Box DrawnBox() {
    Box b{81, 26, 0, 0};
    for (int y = 1; y <= 25; ++y) {
        for (int x = 1; x <= 80; ++x) {
            if (ScreenCellAt(x, y).Attr == 15) {
                b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x),
                     std::max(b.bottom, y)};
            }
        }
    }
    for (int y = b.top; y <= b.bottom; ++y) {
        for (int x = b.left; x <= b.right; ++x) {
            std::uint8_t want = ' ';
            bool edgeX = x == b.left || x == b.right;
            bool edgeY = y == b.top || y == b.bottom;
            if (edgeX && edgeY) {
                want = y == b.top ? (x == b.left ? 0xC9 : 0xBB) : (x == b.left ? 0xC8 : 0xBC);
            } else if (edgeY) {
                want = 0xCD;
            } else if (edgeX) {
                want = 0xBA;
            }
            if (!(ScreenCellAt(x, y) == ScreenCell{want, 15})) {
                frameFaults.push_back(std::to_string(x) + "," + std::to_string(y));
            }
        }
    }
    return b;
}

void RecordFrame() {
    frames.push_back(DrawnBox());
    host::ScreenCleared(0x00);
}

class ExplodeBoxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        frames.clear();
        frameFaults.clear();
        host::ScreenCleared(0x00);
        host::SetScreenFrameHook(RecordFrame);
    }
    void TearDown() override { host::SetScreenFrameHook(nullptr); }
};

TEST_F(ExplodeBoxTest, InformationScreenBoxGrowsFromTheCentreOneColumnAFrame) {
    ExplodeBox(1, 2, 79, 14, 15, 0, 2);
    std::vector<Box> want;
    for (int k = 0; k < 38; ++k) {
        want.push_back({39 - k, std::max(7 - k, 2), std::min(42 + k, 79), std::min(10 + k, 14)});
    }
    EXPECT_EQ(frames.size(), 38u);
    EXPECT_EQ(frames, want);
    // The 39th box, drawn after the loop on the screen the last frame left.
    EXPECT_EQ(DrawnBox(), (Box{1, 2, 79, 14}));
    EXPECT_TRUE(frameFaults.empty()) << frameFaults.front();
}

TEST_F(ExplodeBoxTest, SmallBoxStartsAtFullSizeAndIsDrawnTwice) {
    ExplodeBox(1, 1, 3, 3, 15, 0, 2);
    EXPECT_EQ(frames, (std::vector<Box>{{1, 1, 3, 3}}));
    EXPECT_EQ(DrawnBox(), (Box{1, 1, 3, 3}));
    EXPECT_TRUE(frameFaults.empty()) << frameFaults.front();
}

TEST_F(ExplodeBoxTest, NarrowTallBoxMovesTwoColumnsAFrame) {
    // 2 * 9 rows is more than 9 columns: Step 2. The start box spans
    // columns and rows 13 to 16; the sides reach the edges first and wait
    // there for the top and bottom.
    ExplodeBox(10, 10, 18, 18, 15, 0, 2);
    EXPECT_EQ(frames, (std::vector<Box>{{13, 13, 16, 16}, {11, 12, 18, 17}, {10, 11, 18, 18}}));
    EXPECT_EQ(DrawnBox(), (Box{10, 10, 18, 18}));
    EXPECT_TRUE(frameFaults.empty()) << frameFaults.front();
}

} // namespace
