// The editor's slash commands, the edit menu and the helpers they share.
#pragma once

#include "door/editor.h"

#include "host/bounded_text.h"

#include <cstdint>
#include <string_view>

// Runs the command whose word the first three bytes of a typed line spell
// (letters in either case); a line that spells none is message text.
void CheckCommand(Str255& line);

// The one-key menu: comes back when the caller saves (SaveNow) or goes on
// typing; its abort ends the door.
void EditMenu();

void ListMessage(bool numbered);
// Replaces the first oldstr of `target` by newstr, `spec` being oldstr/newstr.
void ReplaceText(Str255& target, std::string_view spec);
void ShowCommandHelp();
void ShowMenuHelp();

std::int16_t AskLineNumber(std::string_view prompt);
// The answer of a line-number prompt: at most two characters.
Str255 ReadLineNumberAnswer();
std::int16_t LeadingNumber(std::string_view text);

// A replaced line keeps the hard return its old line had.
Str255 KeepHardReturn(const Str255& oldLine, const Str255& newLine);

// A line number that names a line of the message.
inline bool InRange(std::int16_t i) {
    return i >= 1 && i <= LineCount;
}
// Message line i (1 to 25).
inline Str255& Line(std::int16_t i) {
    return MsgLines[static_cast<std::size_t>(i)];
}

// Buffer edits of the commands; i is 1 to LineCount.
void OpenLineBefore(std::int16_t i);
void RemoveLine(std::int16_t i);

// The buffer holds MaxMsgLines lines; anything that would add one more is
// refused with this.
void RefuseTooLong();

// Asks for a line number and inserts a typed line before it (nothing for a
// number out of range), then says "New line inserted"; false when the
// buffer is full and the insert was refused. The edit menu's I sets the
// local colour before the line is typed, "/AL" does not.
bool InsertLineByNumber(bool setLocalColor);
