// The options that start a program in a node, apart from the node itself
// so that the platform-free suites built for Windows can lay out nodes
// without the harness that starts programs.
#include "tests/harness/caller_harness.h"
#include "tests/harness/node.h"

namespace harness {

StartOptions Node::Options(std::string_view keys, LineKind line) const {
    StartOptions o;
    o.directory = ProgramDir();
    o.line = line;
    o.env = drives_;
    o.stdinBytes = keys;
    return o;
}

StartOptions Node::Options(std::string_view keys) const {
    return Options(keys, LineKind::None);
}

StartOptions Node::Options(LineKind line) const {
    return Options({}, line);
}

} // namespace harness
