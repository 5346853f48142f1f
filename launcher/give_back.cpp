/*
 * Swaps an existing host file for the door's bytes without ever writing into the host's file
 * itself. GiveBack settles the real target, clears what dead launchers left beside it, then fills
 * a file named for this process and renames it. A failure before the rename leaves the target as
 * it was.
 */
#include "launcher/give_back.h"

#include "host/codec/decimal.h"
#include "host/launch/launch_system.h"

#include <string_view>
#include <vector>

using namespace host::launch;

namespace {

constexpr std::string_view Mark = ".tovri";

// What a give-back killed midway left beside the file goes: a plain file
// of this user's, named for a launcher that no longer lives.
void RemoveLeftovers(const std::string& target) {
    std::size_t slash = LastSeparator(target);
    std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::vector<std::string> names;
    if (!DirectoryNames(dir, names)) {
        return;
    }
    std::string prefix = base + std::string(Mark);
    for (const std::string& name : names) {
        if (!name.starts_with(prefix)) {
            continue;
        }
        // "EXITINFO.BBS.tovri4711" gives 4711; a tail that is no number is skipped, and 18 digits
        // always fit 64 bits.
        std::int64_t pid = host::DecimalNumber(std::string_view(name).substr(prefix.size()), 18);
        if (pid < 0) {
            continue;
        }
        std::string path = (slash == std::string::npos ? "" : dir) + name;
        PathFacts facts = LookAt(path, false);
        if (facts.file && !facts.link && facts.mine && !ProcessLives(static_cast<long>(pid))) {
            RemoveFile(path);
        }
    }
}

} // namespace

bool GiveBack(const std::string& door, const std::string& hostFile) {
    std::string target = hostFile;
    // A rename onto the link would replace the link, not the file behind it.
    if (LookAt(target, false).link) {
        target = ResolvedPath(hostFile);
        if (target.empty()) {
            return false;
        }
    }
    PathFacts facts = LookAt(target, true);
    if (!facts.file) {
        return false;
    }
    RemoveLeftovers(target);
    std::string fresh = target + std::string(Mark) + std::to_string(ProcessNumber());
    // RemoveLeftovers spares this name, since its process number, perhaps used before, is now
    // alive.
    RemoveFile(fresh);
    std::string bytes;
    if (ReadFileStart(door, SIZE_MAX, bytes) != 0 || !WriteWholeFile(fresh, bytes, true)) {
        RemoveFile(fresh);
        return false;
    }
    // Set before the rename, so the target never appears with other modes.
    SetModes(fresh, facts.modes);
    if (!RenameOver(fresh, target)) {
        RemoveFile(fresh);
        return false;
    }
    return true;
}
