// A new directory of the test's own, made by the platform so that no other
// test can have it.
#pragma once

#include <string>

namespace harness {

// Makes a directory named `prefix` and six characters more, which nobody
// else has made, and returns its path; throws when it cannot.
std::string MakeTempDir(const std::string& prefix);

} // namespace harness
