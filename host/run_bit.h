// The run bit of a host file, for the shell launcher the installer writes.
#pragma once

#include <string_view>

namespace host {

// Lets whoever may read the file also run it (as chmod +x with the umask
// does). Returns a DOS error number, 0 for success.
int SetRunBit(std::string_view name);

} // namespace host
