// The host's EXITINFO.BBS goes back to it replaced whole: a new file with
// its modes, beside the one it names (through links, the file they lead
// to, so that a link stays one), renamed over it.
#pragma once

#include <string>

// `door` is the door's version of the file, `hostFile` the host's file.
bool GiveBack(const std::string& door, const std::string& hostFile);
