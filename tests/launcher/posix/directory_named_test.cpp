// The drop-file directory as the door's lines name it: absolute, from the
// current directory as the host's shell names it, . and .. taken away as
// `cd` takes them (a link on the way stays as it was named).
#include "host/launch/launch_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(DirectoryNamed, AsTheShellNamesIt) {
    fs::path base = fs::temp_directory_path() / ("tovri4-named-" + std::to_string(getpid()));
    fs::create_directories(base / "real/node1");
    fs::create_directory_symlink(base / "real", base / "link");
    const std::string link = (base / "link").string();
    fs::path before = fs::current_path();
    fs::current_path(link);
    const char* pwdBefore = std::getenv("PWD");
    std::string kept = pwdBefore != nullptr ? pwdBefore : "";
    setenv("PWD", link.c_str(), 1);
    struct Case {
        std::string dir, named;
    } cases[] = {
        {".", link},           {"node1/", link + "/node1"}, {"./node1/../node1/.", link + "/node1"},
        {"..", base.string()}, {"/a//b/../c/", "/a/c"},     {"/..", "/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::launch::DirectoryNamed(c.dir), c.named) << c.dir;
    }
    // A PWD that does not name the current directory is not taken.
    setenv("PWD", "/nowhere", 1);
    EXPECT_EQ(host::launch::DirectoryNamed("node1"), fs::canonical(link).string() + "/node1");
    setenv("PWD", kept.c_str(), 1);
    fs::current_path(before);
    fs::remove_all(base);
}
