/*
 * Lays out temporary node directories and builds the drop files that go in them. A NodeDir owns
 * one directory on disk and does the file work by relative name; Node adds the layout on top, each
 * builder step writing its files at once and returning the node for chaining. The free functions
 * only build or load text, so a test can alter single lines before writing them.
 */
#include "tests/harness/node.h"

#include "tests/harness/temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace harness {

namespace fs = std::filesystem;

NodeDir::NodeDir() : path_(MakeTempDir((fs::temp_directory_path() / "tovri4-test-").string())) {}

// The source is left with an empty path, which its destructor takes as nothing to remove;
// otherwise both objects would delete the directory.
NodeDir::NodeDir(NodeDir&& other) noexcept : path_(std::exchange(other.path_, std::string())) {}

NodeDir::~NodeDir() {
    if (path_.empty()) {
        return;
    }
    // Errors go into ec because a destructor must not throw.
    std::error_code ec;
    // Make read-only test directories removable again.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec)) {
            // Done while the iterator stands on the directory, before the increment opens it to go
            // inside.
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
    }
    fs::remove_all(path_, ec);
}

void NodeDir::Write(std::string_view name, std::string_view bytes) const {
    std::ofstream out(*this / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + (*this / name));
    }
}

// A missing file reads as an empty string, just as an empty file does; Exists tells them apart.
std::string NodeDir::Read(std::string_view name) const {
    std::ifstream in(*this / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool NodeDir::Exists(std::string_view name) const {
    std::error_code ec;
    // The link itself is looked at, not its target, so a dangling symbolic link counts as
    // existing.
    return fs::symlink_status(*this / name, ec).type() != fs::file_type::not_found && !ec;
}

void NodeDir::MakeDir(std::string_view name) const {
    fs::create_directories(*this / name);
}

// One level only, each name followed by a newline: files b and a give "a\nb\n". Sorting is needed
// because directory order is unspecified.
std::string NodeDir::List(std::string_view dir) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.empty() ? path_ : *this / dir)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::string out;
    for (const auto& n : names) {
        out += n + "\n";
    }
    return out;
}

std::string Fixture(std::string_view name) {
    std::ifstream in(std::string(TOVRI_FIXTURES) + "/" + std::string(name), std::ios::binary);
    // Throws, unlike NodeDir::Read, so a misspelled fixture name cannot pass for empty content.
    if (!in) {
        throw std::runtime_error("no fixture " + std::string(name));
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string TextLines(const std::vector<std::string>& lines, std::string_view end) {
    std::string out;
    for (const auto& l : lines) {
        out += l;
        out += end;
    }
    return out;
}

std::string DorInfo(const Caller& caller) {
    // The sysop's two names and the network line are the host's own.
    return TextLines({caller.bbsName, "SYSOP", "PERSON", caller.port, caller.baud, "0",
                      caller.first, caller.last, caller.location, caller.graphics, caller.security,
                      caller.timeLeft});
}

namespace {

std::string WithChanges(std::vector<std::string> lines, const std::map<int, std::string>& changes) {
    for (const auto& [n, text] : changes) {
        // Line numbers start at 1. Number 0 wraps to a huge index, so at() throws for it as it
        // does for a number past the last line.
        lines.at(static_cast<std::size_t>(n - 1)) = text;
    }
    return TextLines(lines);
}

} // namespace

std::string Door32Sys(const std::map<int, std::string>& changes) {
    return WithChanges(
        {"2", "5", "38400", "Some BBS 1.0", "17", "Jane Smith", "Jz", "50", "45", "1", "3"},
        changes);
}

std::string DoorSys(const std::map<int, std::string>& changes, std::size_t count) {
    std::vector<std::string> lines(count, "0");
    const std::map<std::size_t, std::string> known = {
        {1, "COM1:"}, {2, "57600"}, {10, "Ellie Ripley"}, {11, "Anywhere"}, {15, "10"}, {19, "256"},
        {20, "GR"},   {26, "3"},    {36, "ellie"}};
    for (const auto& [n, text] : known) {
        if (n <= count) {
            lines[n - 1] = text;
        }
    }
    return WithChanges(lines, changes);
}

std::string EmptyExitInfo() {
    return std::string(476, '\0');
}

// Call this before DropFiles, Gfiles and UserNumber, which write into whatever program directory
// is set at that moment.
Node& Node::ProgramIn(std::string_view dir) {
    program_ = dir;
    MakeDir(program_);
    return *this;
}

Node& Node::Drive(char letter, std::string_view dir) {
    if (!dir.empty()) {
        MakeDir(dir);
    }
    // Letter C gives the key DOS_DRIVE_C; mapping the same letter again replaces its directory.
    drives_[std::string("DOS_DRIVE_") + letter] = dir.empty() ? Path() : *this / dir;
    return *this;
}

Node& Node::DropFiles(const Caller& caller, std::string_view exitInfo,
                      std::string_view exitInfoName) {
    WriteProgramFile("dorinfo1.def", DorInfo(caller));
    WriteProgramFile(exitInfoName, exitInfo);
    return *this;
}

Node& Node::Gfiles(std::string_view dir, std::string_view dosName) {
    gfiles_ = dir;
    MakeDir(gfiles_);
    // Our own path gets a closing slash, while a given dosName is written exactly as passed.
    WriteProgramFile("tovri4.cfg",
                     (dosName.empty() ? GfilesDir() + "/" : std::string(dosName)) + "\r\n");
    return *this;
}

Node& Node::UserNumber(std::string_view line) {
    WriteProgramFile("usernum.tvr", std::string(line) + "\r\n");
    return *this;
}

std::string Node::ProgramDir() const {
    return program_.empty() ? Path() : *this / program_;
}

void Node::WriteProgramFile(std::string_view name, std::string_view bytes) const {
    Write(program_.empty() ? std::string(name) : program_ + "/" + std::string(name), bytes);
}

// Write makes no directories, so the gfiles directory must have been made first, normally by
// Gfiles, or this throws.
void Node::WriteGfile(std::string_view name, std::string_view bytes) const {
    Write(gfiles_ + "/" + std::string(name), bytes);
}

std::string Node::Gfile(std::string_view name) const {
    return Read(gfiles_ + "/" + std::string(name));
}

} // namespace harness
