/*
 * Changes this process's environment; setting a variable replaces its old value.
 */
#include "tests/harness/environment.h"

#include <cstdlib>

namespace harness {

void SetEnv(const char* name, const char* value) {
    setenv(name, value, 1);
}

void UnsetEnv(const char* name) {
    unsetenv(name);
}

} // namespace harness
