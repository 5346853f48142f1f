// What the launcher mode asks of the system, beyond what the door's host
// layer gives: the running user and process, the stop signals taken and
// passed on, what a path is (its owner, modes, links and disk), run
// directories made and removed, files written whole and checked, locks
// held across processes, the log opened without following a link, and the
// door started in its run directory and waited for.
//
// What a platform provides (host/launch/<platform>/launch_system.cpp):
// all of it. Owners, modes and disks are POSIX notions: where files have
// none, every file is the running user's own and writable by it alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host::launch {

// The system's handle of an open file (a descriptor number, or a Windows
// handle); NoHandle for none.
using Handle = std::intptr_t;
constexpr Handle NoHandle = -1;

// --- the process
// What a program's file name ends with here ("" or ".exe").
extern const char* const ProgramSuffix;
// How a port is bound to the socket a host hands over by its number
// (DOOR32.SYS comm type 2): "telnet" on POSIX, where hosts hand the door
// the caller's telnet connection; "handle" (raw) on Windows, where a host
// that speaks no telnet itself hands over its relay's socket.
extern const char* const HandedSocketWay;
// Whether the character separates a path's names here ('/', and on
// Windows '\\' too).
bool SeparatesNames(char c);
// The place of the path's last separator; npos when it has none.
std::size_t LastSeparator(const std::string& path);
long ProcessNumber();
// Whether hosts here start a door program themselves with the path of its
// drop file (Windows' hosts start DOOR32.SYS doors so), rather than through
// a shell script.
bool HostsStartTheProgram();
// Whether a process of that number lives (this user's or another's).
bool ProcessLives(long number);
// The running user by name, or by number where it has no name.
std::string UserName();
// Standard input, output and error that the host left closed take the null
// device, so that no file the launcher opens takes their place.
void OpenClosedStandardHandles();
// Files and directories made from here on are writable by their owner
// alone, whatever mask the host gave.
void KeepNewFilesFromOthers();
// The environment's value, "" when unset.
std::string EnvironmentValue(const char* name);

// --- the stop signals
enum class Stop : std::uint8_t { None, Hangup, Terminate };
// A hang-up (SIGHUP) or a stop (SIGTERM, SIGINT, SIGQUIT; a console's
// close) is taken from here on and passed on to the door once it runs, a
// hang-up as one, every stop as SIGTERM; a write past a file-size limit
// fails as a write.
void TakeStopSignals();
// What came first; None while nothing has.
Stop StopTaken();
// From here on nothing stops the launcher (its clean-up).
void IgnoreStopSignals();

// --- paths
struct PathFacts {
    bool present = false;   // something is there (a link to nothing too)
    bool link = false;      // the path itself is a symbolic link
    bool file = false;      // a regular file (links followed when asked)
    bool directory = false; // a directory (links followed when asked)
    bool mine = false;      // the running user's own
    unsigned modes = 0;     // the permission bits
    std::uint64_t disk = 0; // the file system it is on
    std::uint64_t links = 0;
    std::int64_t modified = 0;      // seconds
    std::int64_t modifiedNanos = 0; // within the second
};
PathFacts LookAt(const std::string& path, bool followLinks);
// One and the same file (links followed), both there.
bool SameFile(const std::string& a, const std::string& b);
// The user that owns the path, by name; its modes as `ls -l` writes them.
std::string OwnerName(const std::string& path);
std::string ModesShown(const std::string& path);
// The root of a file system (links followed).
bool IsFileSystemRoot(const std::string& dir);
// The path with every link resolved, "" when it cannot be.
std::string ResolvedPath(const std::string& path);
// The directory as the shell that started the launcher would name it:
// absolute, from the current directory as that shell names it (its PWD,
// when that names it), with . and .. taken away as `cd` takes them, the
// system's separators, no separator at its end but the root's.
std::string DirectoryNamed(const std::string& dir);
// The running user may read it; may run it.
bool MayRead(const std::string& path);
bool MayRun(const std::string& path);
// A program of that name in the directories PATH names, then in the
// system's own; "" when none.
std::string ProgramOnPath(const std::string& name);

// A new directory, for the running user alone when `ownerOnly`. On failure
// `why` has the system's words for it ("Permission denied") and `there`
// whether something of that name is there.
bool MakeDirectory(const std::string& path, bool ownerOnly, std::string& why, bool& there);
// The directory and everything in it; a link goes itself, never what it
// names. Whether it is gone.
bool RemoveTree(const std::string& path);
bool RemoveFile(const std::string& path);
bool SetModes(const std::string& path, unsigned modes);
// The names in a directory, "." and ".." left out; false when it cannot be
// read.
bool DirectoryNames(const std::string& dir, std::vector<std::string>& names);

// --- files
// The bytes as the whole of the file, checked to their end on the disk: a
// new file where `onlyNew` (never one that is there, nor through a link),
// else created or emptied. Whether they are all there.
bool WriteWholeFile(const std::string& path, std::string_view bytes, bool onlyNew);
// The first `most` bytes of a regular file (anything else is refused
// without waiting on it). A DOS error number: 0, 2 or 3 when missing, 5
// when it is no regular file or may not be read, else what the read gave.
int ReadFileStart(const std::string& path, std::size_t most, std::string& bytes);
// An empty file made new, never through a link; false when anything is
// there by that name or it cannot be made.
bool MakeNewEmptyFile(const std::string& path);
// Renames over the target.
bool RenameOver(const std::string& from, const std::string& to);

// --- locks held across processes
class FileLock {
  public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    // Opens the lock file (made when `create` and missing; emptied when
    // `empty`); never through a link, and only a regular file.
    bool Open(const std::string& path, bool create, bool empty);
    // The lock, shared or alone, waited for up to `seconds`; false when it
    // was not had by then or a stop signal came meanwhile.
    bool Hold(bool shared, int seconds);
    // The lock alone if nobody holds it now.
    bool TryAlone();
    void Close();
    Handle Held() const { return handle_; }

  private:
    Handle handle_ = NoHandle;
};

// --- the log
// The log file opened for appending without following a link, and checked
// to be the very file the path names, regular, of one link. NoHandle when
// it is not.
Handle OpenLog(const std::string& path);
void CloseHandle(Handle h);
// Standard error becomes `h`; standard output becomes standard error.
bool StandardErrorTo(Handle h);
bool StandardOutputToError();
// Standard output is the null device.
bool StandardOutputDiscarded();
// A line on standard output, one on standard error.
void SayOut(std::string_view line);
void SayError(std::string_view line);

// --- the door
struct DoorStart {
    std::string program;
    std::vector<std::string> args; // after the program's name
    std::string directory;
    std::vector<std::pair<std::string, std::string>> environment; // set for it
    // The run directory's lock, held in the door too, on a handle none of
    // `handlesNamed` (what the bindings name) is.
    const FileLock* lock = nullptr;
    std::vector<long> handlesNamed;
    // The door's standard error: a relay's end, or standard error itself.
    Handle errors = NoHandle;
};
// Starts the door with the stop signals of a call (a hang-up or a stop
// that came meanwhile reaches it at once); -1 when it cannot be started.
long StartDoor(const DoorStart& start);
// The door's end: its exit code, or 128 and the signal that ended it.
// Stop signals that come meanwhile are passed on to it.
int WaitForDoor(long door);

// A relay from the door's standard error to the launcher's: a pipe of
// which the door gets the writing end.
bool MakeRelay(Handle& readEnd, Handle& writeEnd);
// Copies what comes through `readEnd` to standard error until its end;
// once a write there fails the rest is read and dropped.
void RelayToTheEnd(Handle readEnd);

} // namespace host::launch
