#include "doorkit/sysop_info.h"

// Filled in with the direct video layer.
void ShowSysopInfo() {}
