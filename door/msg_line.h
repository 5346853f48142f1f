// The display of one stored message line, with its colour codes and marks.
#pragma once

#include "doorkit/door_output.h"
#include "host/codec/bounded_text.h"

// Shows the line at the cursor, counting ShownChars; MsgColor is 0, 7, off
// afterwards. LineEnd::CrLf ends it with CR LF, as DoorNewLine would after
// it, in the same burst.
void ShowMsgLine(Str255 line, LineEnd end = LineEnd::NoCrLf);
