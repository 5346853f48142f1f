// Node directories: a temporary directory, and the one builder that lays it
// out as a host and TOVRI.BAT leave it for a call (the drop files in the
// program directory, tovri4.cfg naming the gfiles directory, usernum.tvr,
// DOS drives mapped to its directories), piece by piece.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace harness {

struct StartOptions;
enum class LineKind;

// A temporary directory, removed with everything in it at the end.
class NodeDir {
  public:
    NodeDir();
    ~NodeDir();
    NodeDir(NodeDir&& other) noexcept;
    NodeDir(const NodeDir&) = delete;
    NodeDir& operator=(const NodeDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }
    void Write(std::string_view name, std::string_view bytes) const;
    std::string Read(std::string_view name) const;
    bool Exists(std::string_view name) const;
    void MakeDir(std::string_view name) const;
    // A directory listing of the names in `dir` (relative), sorted.
    std::string List(std::string_view dir = "") const;

  private:
    std::string path_;
};

// The bytes of a file under tests/fixtures.
std::string Fixture(std::string_view name);

// The call as the host describes it in DORINFO1.DEF, in the file's order.
struct Caller {
    std::string bbsName = "FENWICK BBS";
    std::string port = "COM1";
    std::string baud = "2400 BAUD,N,8,1";
    std::string first = "JOHN";
    std::string last = "DOE";
    std::string location = "SOMEWHERE, XX";
    std::string graphics = "0";
    std::string security = "100";
    std::string timeLeft = "60";
};

// The lines, each ended by `end`.
std::string TextLines(const std::vector<std::string>& lines, std::string_view end = "\r\n");

// A DORINFO1.DEF with CR LF line ends from its twelve lines.
std::string DorInfo(const Caller& caller = {});

// Drop files as hosts of today write them, CR LF: a DOOR32.SYS (comm type
// 2, handle 5, user number 17, real name Jane Smith, handle Jz, emulation
// 1) and a DOOR.SYS of `count` lines (COM1:, Ellie Ripley, GR, user number
// 3, alias ellie from line 36), with the lines of `changes` (line number ->
// text) put in.
std::string Door32Sys(const std::map<int, std::string>& changes = {});
std::string DoorSys(const std::map<int, std::string>& changes = {}, std::size_t count = 52);

// An EXITINFO.BBS in the 476-byte layout with every field empty.
std::string EmptyExitInfo();

class Node : public NodeDir {
  public:
    Node() = default;
    Node(Node&&) noexcept = default;

    // The program directory: `dir` below the node (made); without this
    // call, the node itself.
    Node& ProgramIn(std::string_view dir);
    // DOS drive `letter` is the node's directory `dir` ("": the node itself),
    // made; Options() and Env() map it.
    Node& Drive(char letter, std::string_view dir = "");
    // DORINFO1.DEF for `caller` and EXITINFO.BBS holding `exitInfo`, named
    // `exitInfoName`, in the program directory.
    Node& DropFiles(const Caller& caller = {}, std::string_view exitInfo = EmptyExitInfo(),
                    std::string_view exitInfoName = "exitinfo.bbs");
    // The gfiles directory `dir` below the node (made), and tovri4.cfg in the
    // program directory naming it: by its path here, or as `dosName`.
    Node& Gfiles(std::string_view dir = "gfiles", std::string_view dosName = {});
    // usernum.tvr in the program directory, its one line as the batch file
    // echoes it.
    Node& UserNumber(std::string_view line);

    std::string ProgramDir() const;
    std::string GfilesDir() const { return *this / gfiles_; }
    void WriteProgramFile(std::string_view name, std::string_view bytes) const;
    void WriteGfile(std::string_view name, std::string_view bytes) const;
    std::string Gfile(std::string_view name) const;
    // The drives mapped: DOS_DRIVE_x to their directories.
    const std::map<std::string, std::string>& Env() const { return drives_; }

    // The program (the door unless the options say otherwise) started in
    // the program directory with the drives mapped; `keys` typed ahead at
    // the local keyboard and the caller on `line`.
    StartOptions Options(std::string_view keys, LineKind line) const;
    StartOptions Options(std::string_view keys = {}) const;
    StartOptions Options(LineKind line) const;

  private:
    std::string program_;
    std::string gfiles_ = "gfiles";
    std::map<std::string, std::string> drives_;
};

} // namespace harness
