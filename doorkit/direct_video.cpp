/*
 * Draws on the local text screen by storing characters with their attribute at computed offsets.
 * Every drawing call comes down to WriteAt: DrawBox is a frame with a cleared inside, and
 * ExplodeBox is a row of growing boxes that ends in the full one. Columns and rows count from 1,
 * and both corners belong to the box.
 */
#include "doorkit/direct_video.h"

#include "host/base/clock.h"
#include "host/base/local_console.h"
#include "host/base/text_screen.h"

#include <array>

namespace {

struct FrameStyle {
    char TopLeft, TopRight, BottomLeft, BottomRight, Horizontal, Vertical;
};

// Indexed by the style number, so the order of the rows is part of the interface.
constexpr std::array<FrameStyle, 5> FrameStyles = {{
    {'\x20', '\x20', '\x20', '\x20', '\x20', '\x20'}, // blank
    {'\xDA', '\xBF', '\xC0', '\xD9', '\xC4', '\xB3'}, // single
    {'\xC9', '\xBB', '\xC8', '\xBC', '\xCD', '\xBA'}, // double
    {'\xD6', '\xB7', '\xD3', '\xBD', '\xC4', '\xBA'}, // double sides, single top and bottom
    {'\xD5', '\xB8', '\xD4', '\xBE', '\xCD', '\xB3'}, // single sides, double top and bottom
}};

// A style outside 0 to 4 is itself the character to draw with, taken from its low byte: 42 draws
// the whole frame in '*'.
FrameStyle StyleChars(std::int16_t style) {
    if (style >= 0 && style < static_cast<std::int16_t>(FrameStyles.size())) {
        return FrameStyles[static_cast<std::size_t>(style)];
    }
    char c = static_cast<char>(style & 0xFF);
    return {c, c, c, c, c, c};
}

// The delay loop this pause replaces gives no pause at ExplodeDelay's value
// of 100; a few milliseconds a frame let the sysop see the box grow on a
// terminal and keep the whole explosion well under the screen's display time.
constexpr unsigned ExplodeFrameMs = 6;

void ExplodePause() {
    // The frame is marked as done before the pause, so that the pause comes after it and not in
    // the middle of its drawing. When the output is no terminal there is no wait.
    host::ScreenFrameDone();
    if (host::LocalIsTerminal()) {
        host::Delay(ExplodeFrameMs);
    }
}

std::uint8_t Byte(std::int16_t v) {
    return static_cast<std::uint8_t>(v);
}

} // namespace

// There is no adapter to wait for here (no SnowCheck): the cells are stored
// one after another.
void WriteAt(std::uint8_t x, std::uint8_t y, std::uint8_t attr, std::string_view text) {
    // A row is 80 cells of two bytes, character and attribute, which makes 160. Column 10 of row 3
    // lies at 2 * 160 + 9 * 2 = 338. The 32-bit type is needed because row 255 alone gives 40640,
    // above the 16-bit signed range.
    std::int32_t offset = (std::int32_t{y} - 1) * 160 + (std::int32_t{x} - 1) * 2;
    host::ScreenStore(offset, attr, text);
}

std::uint8_t MakeAttr(std::uint8_t fg, std::uint8_t bg) {
    // The background goes into the high four bits: 14 on 1 gives 30, which is 0x1E. A foreground
    // above 15 would spill into the background.
    return static_cast<std::uint8_t>(bg * 16 + fg);
}

Text<80> FillText(std::int16_t len, char ch) {
    // A length above 80 gives a single character, not a full row. Zero or a negative length gives
    // an empty text.
    if (len > 80) {
        len = 1;
    }
    Text<80> t;
    for (std::int16_t i = 0; i < len; ++i) {
        t += ch;
    }
    return t;
}

void ClearRegion(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                 std::int16_t fg, std::int16_t bg) {
    if (x2 > 80) {
        x2 = 80;
    }
    std::uint8_t attr = MakeAttr(Byte(fg), Byte(bg));
    Text<80> blanks = FillText(static_cast<std::int16_t>(x2 - x1 + 1), ' ');
    for (int r = y1; r <= y2; ++r) {
        WriteAt(Byte(x1), static_cast<std::uint8_t>(r), attr, blanks);
    }
}

void DrawFrame(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t fg,
               std::int16_t bg, std::int16_t style) {
    std::uint8_t attr = MakeAttr(Byte(fg), Byte(bg));
    FrameStyle s = StyleChars(style);
    // The run fills the columns between the corners: from 10 to 20 it is 9 characters, starting at
    // 11.
    Text<80> run = FillText(static_cast<std::int16_t>(x2 - x1 - 1), s.Horizontal);
    std::uint8_t left = Byte(x1);
    std::uint8_t inner = Byte(static_cast<std::int16_t>(x1 + 1));
    std::uint8_t right = Byte(x2);
    WriteAt(left, Byte(y1), attr, std::string_view(&s.TopLeft, 1));
    WriteAt(inner, Byte(y1), attr, run);
    WriteAt(right, Byte(y1), attr, std::string_view(&s.TopRight, 1));
    for (int r = y1 + 1; r <= y2 - 1; ++r) {
        WriteAt(left, static_cast<std::uint8_t>(r), attr, std::string_view(&s.Vertical, 1));
        WriteAt(right, static_cast<std::uint8_t>(r), attr, std::string_view(&s.Vertical, 1));
    }
    WriteAt(left, Byte(y2), attr, std::string_view(&s.BottomLeft, 1));
    WriteAt(inner, Byte(y2), attr, run);
    WriteAt(right, Byte(y2), attr, std::string_view(&s.BottomRight, 1));
}

void DrawBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t fg,
             std::int16_t bg, std::int16_t style) {
    DrawFrame(x1, y1, x2, y2, fg, bg, style);
    // The inside starts one cell in from each side, so the frame just drawn is kept. With corners
    // side by side its width is 0 and no blanks are written.
    ClearRegion(static_cast<std::int16_t>(x1 + 1), static_cast<std::int16_t>(y1 + 1),
                static_cast<std::int16_t>(x2 - 1), static_cast<std::int16_t>(y2 - 1), fg, bg);
}

void ExplodeBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t fg,
                std::int16_t bg, std::int16_t style) {
    // Worked in int so that no step overflows for any 16-bit corners.
    int step = 2 * (y2 - y1 + 1) > x2 - x1 + 1 ? 2 : 1;
    // The first box is four cells by four around the middle. For columns 21 to 60 right is 19 + 21
    // + 2 = 42 and left 39.
    int right = (x2 - x1) / 2 + x1 + 2;
    int left = right - 3;
    int bottom = (y2 - y1) / 2 + y1 + 2;
    int top = bottom - 3;
    // With fewer than four columns the first box would reach past the edge: for 10 to 12, right
    // would be 13. Such a box starts at its full width, and a low one at its full height below.
    if (x2 - x1 < 3) {
        left = x1;
        right = x2;
    }
    if (y2 - y1 < 3) {
        top = y1;
        bottom = y2;
    }
    do {
        DrawBox(static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                static_cast<std::int16_t>(right), static_cast<std::int16_t>(bottom), fg, bg, style);
        // Each side stops at its final place when the next step would pass it, so the sides may
        // arrive in different rounds and the loop still ends.
        if (x1 + step > left) {
            left = x1;
        } else {
            left -= step;
        }
        if (top > y1) {
            --top;
        }
        if (right + step > x2) {
            right = x2;
        } else {
            right += step;
        }
        if (bottom + 1 <= y2) {
            ++bottom;
        }
        ExplodePause();
    } while (!(left == x1 && top == y1 && right == x2 && bottom == y2));
    // The loop stops as soon as the corners reach their final places, before a box of that size is
    // drawn, so the full box is drawn here.
    DrawBox(x1, y1, x2, y2, fg, bg, style);
}
