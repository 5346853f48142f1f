/*
 * Creates a uniquely named directory after a prefix; mkdtemp overwrites the six X's in place,
 * hence the writable, null-terminated buffer.
 */
#include "tests/harness/temp_dir.h"

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace harness {

std::string MakeTempDir(const std::string& prefix) {
    std::string tmpl = prefix + "XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    return buf.data();
}

} // namespace harness
