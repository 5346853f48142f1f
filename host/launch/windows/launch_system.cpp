// The launcher mode on Windows is not built yet: every step of the set-up
// fails, so that `tovri4.exe --drop` ends with 6 and says why.
#include "host/launch/launch_system.h"

#include "host/base/process.h"

#include <cstdlib>

namespace host::launch {

const char* const ProgramSuffix = ".exe";

bool HostsStartTheProgram() {
    return true;
}

long ProcessNumber() {
    return 0;
}
bool ProcessLives(long) {
    return false;
}
std::string UserName() {
    return "";
}
void OpenClosedStandardHandles() {}
void KeepNewFilesFromOthers() {}
std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}
void TakeStopSignals() {}
Stop StopTaken() {
    return Stop::None;
}
void IgnoreStopSignals() {}
PathFacts LookAt(const std::string&, bool) {
    return {};
}
bool SameFile(const std::string&, const std::string&) {
    return false;
}
std::string OwnerName(const std::string&) {
    return "";
}
std::string ModesShown(const std::string&) {
    return "";
}
bool IsFileSystemRoot(const std::string&) {
    return false;
}
std::string ResolvedPath(const std::string&) {
    return "";
}
std::string CurrentDirectoryNamed() {
    return ".";
}
bool MayRead(const std::string&) {
    return false;
}
bool MayRun(const std::string&) {
    return false;
}
std::string ProgramOnPath(const std::string&) {
    return "";
}
bool MakeDirectory(const std::string&, bool, std::string& why, bool& there) {
    why = "not on this system yet";
    there = false;
    return false;
}
bool RemoveTree(const std::string&) {
    return false;
}
bool RemoveFile(const std::string&) {
    return false;
}
bool SetModes(const std::string&, unsigned) {
    return false;
}
bool DirectoryNames(const std::string&, std::vector<std::string>& names) {
    names.clear();
    return false;
}
bool WriteWholeFile(const std::string&, std::string_view, bool) {
    return false;
}
int ReadFileStart(const std::string&, std::size_t, std::string& bytes) {
    bytes.clear();
    return 5;
}
bool MakeNewEmptyFile(const std::string&) {
    return false;
}
bool RenameOver(const std::string&, const std::string&) {
    return false;
}
FileLock::~FileLock() = default;
bool FileLock::Open(const std::string&, bool, bool) {
    return false;
}
bool FileLock::Hold(bool, int) {
    return false;
}
bool FileLock::TryAlone() {
    return false;
}
void FileLock::Close() {}
Handle OpenLog(const std::string&) {
    return NoHandle;
}
void CloseHandle(Handle) {}
bool StandardErrorTo(Handle) {
    return false;
}
bool StandardOutputToError() {
    return false;
}
bool StandardOutputDiscarded() {
    return false;
}
void SayOut(std::string_view line) {
    (void)line;
}
void SayError(std::string_view line) {
    host::detail::WriteToStandardError(std::string(line) + "\n");
}
long StartDoor(const DoorStart&) {
    return -1;
}
int WaitForDoor(long) {
    return 127;
}
bool MakeRelay(Handle&, Handle&) {
    return false;
}
void RelayToTheEnd(Handle) {}

} // namespace host::launch
