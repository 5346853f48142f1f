#include "tests/harness/environment.h"

#include <cstdlib>

namespace harness {

// An empty value takes the variable out of the C runtime's environment.
void SetEnv(const char* name, const char* value) {
    _putenv_s(name, value);
}

void UnsetEnv(const char* name) {
    _putenv_s(name, "");
}

} // namespace harness
