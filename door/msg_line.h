// The display of one stored message line, with its colour codes and marks.
#pragma once

#include "host/codec/bounded_text.h"

// Shows the line at the cursor without a line end, counting ShownChars;
// MsgColor is 0, 7, off afterwards.
void ShowMsgLine(Str255 line);
