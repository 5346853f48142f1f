// The message editor's buffer: the lines of the message being written, the
// flags of the editor loop's current pass, and the edits on whole lines.
#pragma once

#include "host/codec/bounded_text.h"

#include <array>
#include <cstdint>

constexpr std::int16_t MaxMsgLines = 25;

extern std::array<Str255, MaxMsgLines + 1> MsgLines; // 1 to 25 are used
extern std::int16_t LineCount;

// The editor loop's decisions for the current pass: store the typed line,
// open the edit menu, save now. The commands change them.
extern bool StoreLine;
extern bool OpenMenu;
extern bool SaveNow;
// The flags as a pass begins: the typed line is stored, no menu, no save.
void StartPass();

// A line number that names a line of the message.
inline bool InRange(std::int16_t i) {
    return i >= 1 && i <= LineCount;
}
// Message line i (1 to 25).
inline Str255& Line(std::int16_t i) {
    return MsgLines[static_cast<std::size_t>(i)];
}

// Lines i to LineCount move one down, leaving line i free; i is 1 to LineCount.
void OpenLineBefore(std::int16_t i);
// Lines after i move one up over it; i is 1 to LineCount.
void RemoveLine(std::int16_t i);

// A replaced line keeps the hard return its old line had.
Str255 KeepHardReturn(const Str255& oldLine, const Str255& newLine);

// The buffer holds MaxMsgLines lines; anything that would add one more is
// refused with this.
void RefuseTooLong();
