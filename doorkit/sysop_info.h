// The sysop information screen: a framed caller summary on the local screen.
#pragma once

void ShowSysopInfo();
