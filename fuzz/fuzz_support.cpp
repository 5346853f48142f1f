#include "fuzz/fuzz_support.h"

#include "doorkit/kit_start.h"
#include "host/base/exit_chain.h"
#include "host/base/local_console.h"
#include "host/base/testing.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace fuzz {

namespace {

namespace fs = std::filesystem;

std::string scratch;

void RemoveScratch() {
    std::error_code ec;
    fs::remove_all(scratch, ec);
}

// Any path that ends the door (EndWith, Halt, a run-time error) runs the
// exit chain; here it must not be reached.
void TerminationIsAFault() {
    std::fprintf(stderr, "fuzz: the door ended with exit code %d%s\n", host::ExitCode(),
                 host::ErrorAddrSet() ? " (run-time error)" : "");
    std::abort();
}

} // namespace

void Setup() {
    if (scratch.empty()) {
        // Memory-backed where there is such a directory: the door flushes
        // every file it replaces to disk.
        std::error_code ec;
        fs::path base =
            fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string tmpl = (base / "tovri4-fuzz-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()) == nullptr || chdir(buf.data()) != 0) {
            Fail("no scratch directory");
        }
        scratch = buf.data();
        std::atexit(RemoveScratch);
        // The local copy is never looked at: it goes nowhere, not even
        // into /dev/null, whose one write a byte would cost most of each
        // run. Standard output is no terminal either, which would slow
        // every run down with its pauses.
        int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, STDOUT_FILENO) < 0) {
            Fail("no /dev/null");
        }
        close(null);
        host::ConsoleNowhere();
        KitStart();
    }
    host::ExitProc = TerminationIsAFault;
}

void Fail(const char* what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

} // namespace fuzz
