// The caller harness: runs the real programs the way a host runs them. It
// lays out a node directory, starts the program with its line bound to one
// end of a socketpair (or nothing), plays the caller on the other end and
// the sysop on standard input, and captures every byte and the exit code.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <string_view>

namespace harness {

using namespace std::chrono_literals;

// A temporary directory, removed with everything in it at the end.
class NodeDir {
  public:
    NodeDir();
    ~NodeDir();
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

// A DORINFO1.DEF with CR LF line ends from its twelve lines.
std::string DorInfo(std::string_view bbsName, std::string_view port, std::string_view first,
                    std::string_view last, std::string_view graphics,
                    std::string_view timeLeft = "60", std::string_view security = "100",
                    std::string_view baud = "2400 BAUD,N,8,1");

enum class LineKind {
    None,   // FOSSIL_COM1 left unset: a port with nothing attached
    Fd,     // FOSSIL_COM1=fd:3, a socketpair
    Telnet, // FOSSIL_COM1=telnet:3, a socketpair (the harness speaks raw bytes)
};

struct StartOptions {
    std::string program;   // default: the door
    std::string directory; // the current directory of the program
    LineKind line = LineKind::None;
    std::map<std::string, std::string> env; // added to (or replacing) the environment
    std::string stdinBytes;                 // written to standard input at start
    bool closeStdin = false;                // close standard input after stdinBytes
    // Sent on the line before the program starts, so that they are waiting
    // when it first looks (stdinBytes are in place by then too).
    std::string lineBytes;
};

class Program {
  public:
    explicit Program(const StartOptions& options);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The caller types on the line.
    void SendLine(std::string_view bytes);
    // The sysop types on the local keyboard.
    void SendLocal(std::string_view bytes);
    void CloseLocal();
    // The caller hangs up: the harness closes its end of the line.
    void HangUp();
    void Signal(int sig);

    // Reads until `needle` has arrived on the line (or the local output),
    // counting from the start of the run; false on time-out or exit.
    bool AwaitLine(std::string_view needle, std::chrono::milliseconds timeout = 5s);
    bool AwaitLocal(std::string_view needle, std::chrono::milliseconds timeout = 5s);

    // Waits for the program to end and returns its exit code (-1 on time-out,
    // after which it is killed; 128 + n for a signal).
    int Wait(std::chrono::milliseconds timeout = 10s);

    const std::string& LineBytes() const { return line_; }
    const std::string& LocalBytes() const { return local_; }
    const std::string& ErrorBytes() const { return error_; }
    int Pid() const { return pid_; }

  private:
    // Moves whatever has arrived into the buffers; waits at most `ms`.
    void Pump(int ms);
    bool Await(const std::string& which, std::string_view needle,
               std::chrono::milliseconds timeout);

    int pid_ = -1;
    int lineFd_ = -1;
    int stdinFd_ = -1;
    int stdoutFd_ = -1;
    int stderrFd_ = -1;
    bool exited_ = false;
    int status_ = 0;
    std::string line_;
    std::string local_;
    std::string error_;
};

// Printable form of bytes for failure messages: \r, \n, \x1b ... spelled out.
std::string Visible(std::string_view bytes);

} // namespace harness
