/*
 * Paints two columns of labels and values from CallerInfo and DoorState onto the local text
 * screen. The frame step clears the screen and must come first, since the values step only writes
 * over what is there. That split lets the values be drawn again inside a frame that already
 * stands.
 */
#include "doorkit/sysop_info.h"

#include "doorkit/caller_info.h"
#include "doorkit/direct_video.h"
#include "doorkit/door_io.h"
#include "host/base/clock.h"
#include "host/base/text_screen.h"

#include <string>

namespace {

constexpr std::uint8_t LeftLabelX = 3;
constexpr std::uint8_t LeftValueX = 13;
constexpr std::uint8_t RightLabelX = 42;
constexpr std::uint8_t RightValueX = 54;
constexpr std::uint8_t FirstRow = 4;
// Rows run from FirstRow, 4, to 4 + 9 - 1 = 12, which keeps them between the box's edges at 2 and
// 14.
constexpr int Rows = 9;

constexpr const char* LeftLabels[Rows] = {"User:",    "Location:", "Baud:",    "Security:", "Time:",
                                          "A-Flags:", "B-Flags:",  "C-Flags:", "D-Flags:"};
constexpr const char* RightLabels[Rows] = {
    "BBS Type:",  "Buffers:",    "Sysop Keys:", "User Keys:", "Local Mode:",
    "Exit Path:", "Start Time:", "Start Date:", "Node:"};

// Decimal without leading blanks or zeros, at most 6 characters.
Text<6> Number(long value) {
    return Text<6>(std::to_string(value));
}

// The speed: the connection line up to its first blank; nothing without one.
Text<6> Speed(std::string_view baud) {
    // "19200 N81" has its blank at index 5 and gives "19200"; a line that starts with a blank
    // gives an empty text.
    std::size_t blank = baud.find(' ');
    if (blank == std::string_view::npos) {
        return Text<6>();
    }
    return Text<6>(baud.substr(0, blank));
}

std::string_view OnOff(bool on) {
    return on ? "ON" : "OFF";
}

// The array reference carries its bound, so a table of another length does not compile. The
// overload below does the same for the constant labels.
void WriteColumn(std::uint8_t x, std::uint8_t attr, const Str255 (&texts)[Rows]) {
    for (int i = 0; i < Rows; ++i) {
        WriteAt(x, static_cast<std::uint8_t>(FirstRow + i), attr, texts[i]);
    }
}

void WriteColumn(std::uint8_t x, std::uint8_t attr, const char* const (&texts)[Rows]) {
    for (int i = 0; i < Rows; ++i) {
        WriteAt(x, static_cast<std::uint8_t>(FirstRow + i), attr, texts[i]);
    }
}

void ClearLocalScreen() {
    // The console's clear takes the text screen with it.
    host::LocalClearScreen();
}

} // namespace

void DrawSysopInfo() {
    DrawSysopFrame();
    DrawSysopValues();
}

void DrawSysopFrame() {
    ClearLocalScreen();
    ExplodeBox(1, 2, 79, 14, White, Black, 2);
    WriteAt(5, 2, MakeAttr(White, Black), "\xB9");
    // The title takes 16 columns from 6, so the closing piece belongs at 6 + 16 = 22; a title of
    // another length moves it.
    WriteAt(6, 2, MakeAttr(LightRed, Black), " Halvex 2.71 SE ");
    WriteAt(22, 2, MakeAttr(White, Black), "\xCC");
}

void DrawSysopValues() {
    // Values meet their labels by position alone: entry i here stands beside LeftLabels[i], so
    // both lists must change together.
    const Str255 leftValues[Rows] = {
        CallerInfo.UserName,         CallerInfo.Location,         Speed(CallerInfo.Baud),
        Number(CallerInfo.Security), Number(CallerInfo.TimeLeft), CallerInfo.FlagsA,
        CallerInfo.FlagsB,           CallerInfo.FlagsC,           CallerInfo.FlagsD};
    // Any type but QuickBbs is shown as RemoteAccess. Node is a single character without a
    // terminator, hence the view of length 1 in the last entry.
    const Str255 rightValues[Rows] = {CallerInfo.BbsType == BbsType::QuickBbs ? "QuickBBS"
                                                                              : "RemoteAccess",
                                      OnOff(DoorState.OutBuffered),
                                      "OFF",
                                      "OFF",
                                      OnOff(CallerInfo.LocalMode),
                                      CallerInfo.ExitPath,
                                      CallerInfo.StartTime,
                                      CallerInfo.StartDate,
                                      std::string_view(&CallerInfo.Node, 1)};

    std::uint8_t label = MakeAttr(Yellow, Black);
    std::uint8_t value = MakeAttr(Green, Black);
    WriteColumn(LeftLabelX, label, LeftLabels);
    WriteColumn(LeftValueX, value, leftValues);
    WriteColumn(RightLabelX, label, RightLabels);
    WriteColumn(RightValueX, value, rightValues);
}

void ShowSysopInfo() {
    DrawSysopInfo();
    host::Delay(500);
    // This wipes the frame as well, so DrawSysopValues needs DrawSysopFrame again afterwards.
    ClearLocalScreen();
}
