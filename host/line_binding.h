// The bindings of the line driver's ports 0 to 3 (COM1 to COM4): the
// environment variables FOSSIL_COM1 to FOSSIL_COM4.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// What the port is bound to, as the environment says it now; empty when
// the variable is unset.
std::string LineBinding(std::uint8_t port);

// Some port is bound to `stdio`: standard input and output belong to the
// caller.
bool StdioLineBound();

} // namespace host
