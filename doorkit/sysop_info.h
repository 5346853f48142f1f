// The sysop information screen: a framed caller summary on the local screen.
#pragma once

// Draws the screen, shows it for half a second and clears the local screen.
// Nothing goes to the caller's line.
void ShowSysopInfo();

// The drawing alone: the local screen cleared, the frame, the title, the
// labels and the values. The screen stays as drawn.
void DrawSysopInfo();
