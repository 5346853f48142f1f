// The test process's own environment changed for a test, as the platform's
// C library keeps it (the one getenv reads).
#pragma once

namespace harness {

void SetEnv(const char* name, const char* value);
void UnsetEnv(const char* name);

} // namespace harness
