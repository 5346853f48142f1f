// The sysop information screen: a framed caller summary on the local screen.
#pragma once

// Draws the screen, shows it for half a second and clears the local screen.
// Nothing goes to the caller's line.
void ShowSysopInfo();

// The drawing alone: the local screen cleared, the frame, the title, the
// labels and the values. The screen stays as drawn.
void DrawSysopInfo();
// Its two halves: the cleared screen with the frame and the title, then
// the labels and the values inside it.
void DrawSysopFrame();
void DrawSysopValues();
