// The launcher mode's system on Windows. Paths come as the rest of the
// Windows host layer takes them (the ANSI code page) and go to the wide
// calls. Files have no owners and no modes here: every file is the running
// user's own, writable unless its read-only attribute is set; a link is a
// reparse point, never followed where the launcher removes or creates.
//
// The stop events are the console's: a control handler takes Ctrl-C and
// Ctrl-Break as a stop, a close, a logoff and a shutdown as a hang-up. The
// door runs in the launcher's console and process group, so every event
// that reaches the launcher reaches the door too, from the system itself
// (also under wine, which has no other way of passing one on to a single
// process); a stop that came before the door ran ends it before it runs.
#include "host/launch/launch_system.h"

#include "host/base/file_system.h"
#include "host/base/windows/wide_text.h"

#include <windows.h>

#include <atomic>
#include <cstring>

namespace host::launch {

namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A lock is tried again this often while it is waited for: wine never
// completes an overlapped lock wait, so the wait is tries, each ended at
// once by a stop.
constexpr DWORD LockRetryMs = 50;
// Windows ends a process a few seconds after a close, a logoff or a
// shutdown reached its handler, or once the handler returns: the handler
// holds on meanwhile, while the door and the clean-up end the launcher.
constexpr DWORD HoldForTheEndMs = 10000;
// What the door's own start leaves when the system's default handler ended
// it (an event that came before its own handler was in).
constexpr DWORD ControlCExit = 0xC000013A;
constexpr int AbnormalEnd = 255;

std::atomic<int> stopTaken{0}; // a Stop, the first taken
std::atomic<bool> ignoring{false};
HANDLE stopEvent = nullptr; // set by a stop, for the lock waits
HANDLE doorProcess = nullptr;

HANDLE Win(Handle h) {
    return reinterpret_cast<HANDLE>(h);
}

Handle Ours(HANDLE h) {
    return reinterpret_cast<Handle>(h);
}

using host::detail::Narrow;
using host::detail::Wide;

// The system's words for an error, without the full stop and line end.
std::string Words(DWORD err) {
    wchar_t* text = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, err, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring w;
    for (DWORD i = 0; text != nullptr && i < n; ++i) {
        w.push_back(text[i]);
    }
    LocalFree(text);
    while (!w.empty() &&
           (w.back() == L'\r' || w.back() == L'\n' || w.back() == L'.' || w.back() == L' ')) {
        w.pop_back();
    }
    return w.empty() ? "error " + std::to_string(err) : Narrow(w);
}

bool WriteAll(HANDLE h, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD done = 0;
        if (!WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) ||
            done == 0) {
            return false;
        }
        bytes.remove_prefix(done);
    }
    return true;
}

// A handle on the path itself (a reparse point as itself unless
// `follow`), for its facts; directories too.
HANDLE OpenToLook(const std::string& path, bool follow) {
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                       flags, nullptr);
}

bool FactsOf(HANDLE h, BY_HANDLE_FILE_INFORMATION& info) {
    return h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info) != 0;
}

bool IsReparsePoint(DWORD attrs) {
    return (attrs & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// 100-nanosecond ticks from 1601 to 1970.
constexpr std::uint64_t TicksTo1970 = 116444736000000000ULL;
constexpr std::uint64_t TicksPerSecond = 10000000ULL;

void TakeTime(const FILETIME& t, PathFacts& facts) {
    std::uint64_t ticks = (std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime;
    ticks = ticks > TicksTo1970 ? ticks - TicksTo1970 : 0;
    facts.modified = static_cast<std::int64_t>(ticks / TicksPerSecond);
    facts.modifiedNanos = static_cast<std::int64_t>(ticks % TicksPerSecond * 100);
}

unsigned ModesOf(DWORD attrs) {
    bool dir = (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
    unsigned modes = dir ? 0500 : 0400;
    return (attrs & FILE_ATTRIBUTE_READONLY) != 0 ? modes : modes | 0200;
}

BOOL WINAPI OnControlEvent(DWORD event) {
    Stop stop = Stop::None;
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: stop = Stop::Terminate; break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: stop = Stop::Hangup; break;
    default: return FALSE;
    }
    if (!ignoring) {
        int none = 0;
        stopTaken.compare_exchange_strong(none, static_cast<int>(stop));
        if (stopEvent != nullptr) {
            SetEvent(stopEvent);
        }
    }
    if (stop == Stop::Hangup) {
        Sleep(HoldForTheEndMs);
    }
    return TRUE;
}

// The files this process holds as locks: Windows removes no file while a
// handle to it is open, so the clean-up lets such a lock go first.
constexpr std::size_t MostLocks = 8;
FileLock* openLocks[MostLocks] = {};

void Register(FileLock* lock, bool open) {
    for (FileLock*& slot : openLocks) {
        if (open ? slot == nullptr : slot == lock) {
            slot = open ? lock : nullptr;
            return;
        }
    }
}

bool SameFacts(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

void LetGoLocksOn(const std::string& path) {
    HANDLE f = OpenToLook(path, false);
    BY_HANDLE_FILE_INFORMATION named{};
    bool known = FactsOf(f, named);
    if (f != INVALID_HANDLE_VALUE) {
        ::CloseHandle(f);
    }
    if (!known) {
        return;
    }
    for (FileLock* lock : openLocks) {
        BY_HANDLE_FILE_INFORMATION held{};
        if (lock != nullptr && FactsOf(Win(lock->Held()), held) && SameFacts(held, named)) {
            lock->Close();
        }
    }
}

} // namespace

const char* const ProgramSuffix = ".exe";
const char* const HandedSocketWay = "handle";

bool SeparatesNames(char c) {
    return c == '/' || c == '\\';
}

bool HostsStartTheProgram() {
    return true;
}

long ProcessNumber() {
    return static_cast<long>(GetCurrentProcessId());
}

bool ProcessLives(long number) {
    if (number <= 0) {
        return false;
    }
    HANDLE p = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(number));
    if (p == nullptr) {
        return GetLastError() == ERROR_ACCESS_DENIED; // there, but another user's
    }
    bool lives = WaitForSingleObject(p, 0) == WAIT_TIMEOUT;
    ::CloseHandle(p);
    return lives;
}

std::string UserName() {
    wchar_t name[257];
    DWORD n = sizeof name / sizeof name[0];
    if (GetUserNameW(name, &n) && n > 1) {
        return Narrow(name);
    }
    std::string user = EnvironmentValue("USERNAME");
    return user.empty() ? "UNKNOWN" : user;
}

void OpenClosedStandardHandles() {
    for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        HANDLE h = GetStdHandle(which);
        if (h == nullptr || h == INVALID_HANDLE_VALUE) {
            HANDLE null = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, ShareAll, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
            if (null != INVALID_HANDLE_VALUE) {
                SetStdHandle(which, null);
            }
        }
    }
}

void TakeStopSignals() {
    if (stopEvent == nullptr) {
        stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

Stop StopTaken() {
    return static_cast<Stop>(stopTaken.load());
}

void IgnoreStopSignals() {
    // A close cannot be ignored, only held off: the handler stays, and
    // takes nothing more.
    ignoring = true;
}

PathFacts LookAt(const std::string& path, bool followLinks) {
    PathFacts facts;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) {
        return facts;
    }
    facts.present = true;
    facts.link = IsReparsePoint(data.dwFileAttributes);
    if (facts.link && !followLinks) {
        return facts;
    }
    HANDLE h = OpenToLook(path, true);
    BY_HANDLE_FILE_INFORMATION info{};
    bool known = FactsOf(h, info);
    // A device name (NUL, CON) has attributes too, but is no file.
    bool disk = h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_DISK;
    if (h != INVALID_HANDLE_VALUE) {
        ::CloseHandle(h);
    }
    if (!known) {
        return facts; // a link to nothing, or nothing this user may look at
    }
    facts.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts.file = !facts.directory && disk;
    facts.mine = true;
    facts.modes = ModesOf(info.dwFileAttributes);
    facts.disk = info.dwVolumeSerialNumber;
    facts.links = info.nNumberOfLinks;
    TakeTime(info.ftLastWriteTime, facts);
    return facts;
}

bool SameFile(const std::string& a, const std::string& b) {
    HANDLE ha = OpenToLook(a, true);
    HANDLE hb = OpenToLook(b, true);
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    bool same = FactsOf(ha, ia) && FactsOf(hb, ib) && SameFacts(ia, ib);
    for (HANDLE h : {ha, hb}) {
        if (h != INVALID_HANDLE_VALUE) {
            ::CloseHandle(h);
        }
    }
    return same;
}

std::string OwnerName(const std::string&) {
    return UserName();
}

std::string ModesShown(const std::string& path) {
    PathFacts facts = LookAt(path, true);
    if (!facts.present) {
        return "";
    }
    std::string s = facts.directory ? "d" : "-";
    const char* letters = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i) {
        s += (facts.modes & (0400u >> i)) != 0 ? letters[i] : '-';
    }
    return s;
}

std::string ResolvedPath(const std::string& path) {
    HANDLE h = OpenToLook(path, true);
    if (h == INVALID_HANDLE_VALUE) {
        return "";
    }
    wchar_t buffer[MAX_PATH * 4];
    DWORD n = GetFinalPathNameByHandleW(h, buffer, sizeof buffer / sizeof buffer[0],
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    ::CloseHandle(h);
    if (n == 0 || n >= sizeof buffer / sizeof buffer[0]) {
        return "";
    }
    std::wstring full(buffer, n);
    if (full.starts_with(L"\\\\?\\UNC\\")) {
        full = L"\\" + full.substr(7);
    } else if (full.starts_with(L"\\\\?\\")) {
        full = full.substr(4);
    }
    return Narrow(full);
}

bool IsFileSystemRoot(const std::string& dir) {
    std::string full = ResolvedPath(dir);
    if (full.empty()) {
        return false;
    }
    wchar_t volume[MAX_PATH * 4];
    if (!GetVolumePathNameW(Wide(full).c_str(), volume, sizeof volume / sizeof volume[0])) {
        return false;
    }
    std::wstring root = volume;
    std::wstring named = Wide(full);
    while (!root.empty() && root.back() == L'\\') {
        root.pop_back();
    }
    while (!named.empty() && named.back() == L'\\') {
        named.pop_back();
    }
    return CompareStringOrdinal(root.c_str(), -1, named.c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::string DirectoryNamed(const std::string& dir) {
    std::wstring w = Wide(dir.empty() ? "." : dir);
    DWORD size = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        return dir;
    }
    std::wstring full(size, L'\0');
    DWORD got = GetFullPathNameW(w.c_str(), size, full.data(), nullptr);
    if (got == 0 || got >= size) {
        return dir;
    }
    full.resize(got);
    // A drive's root keeps its separator (C:\\); nothing else ends with one.
    while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) {
        full.pop_back();
    }
    return Narrow(full);
}

bool MayRead(const std::string& path) {
    HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    ::CloseHandle(h);
    return true;
}

bool MayRun(const std::string& path) {
    return MayRead(path); // a file's name says whether it runs
}

std::string ProgramOnPath(const std::string& name) {
    std::string path = EnvironmentValue("PATH");
    wchar_t system[MAX_PATH];
    UINT n = GetSystemDirectoryW(system, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
        path += (path.empty() ? "" : ";") + Narrow(system);
    }
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t end = path.find(';', at);
        if (end == std::string::npos) {
            end = path.size();
        }
        std::string dir = path.substr(at, end - at);
        if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"') {
            dir = dir.substr(1, dir.size() - 2);
        }
        // An empty entry is no directory: the current one is never searched.
        if (!dir.empty()) {
            std::string candidate = dir + (SeparatesNames(dir.back()) ? "" : "\\") + name;
            if (LookAt(candidate, true).file && MayRun(candidate)) {
                return candidate;
            }
        }
        at = end + 1;
    }
    return "";
}

bool MakeDirectory(const std::string& path, bool, std::string& why, bool& there) {
    // A new directory takes its parent's access list: there is no mask.
    there = false;
    if (CreateDirectoryW(Wide(path).c_str(), nullptr)) {
        return true;
    }
    DWORD err = GetLastError();
    there = err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS;
    why = Words(err);
    return false;
}

bool RemoveTree(const std::string& path) {
    std::wstring w = Wide(path);
    DWORD attrs = GetFileAttributesW(w.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) {
        DWORD err = GetLastError();
        return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
    }
    bool dir = (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (dir && !IsReparsePoint(attrs)) {
        std::vector<std::string> names;
        DirectoryNames(path, names);
        for (const std::string& name : names) {
            RemoveTree(path + "\\" + name);
        }
    }
    if ((attrs & FILE_ATTRIBUTE_READONLY) != 0) {
        SetFileAttributesW(w.c_str(), attrs & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    }
    if (dir) {
        // A directory link goes as a directory, never what it names.
        return RemoveDirectoryW(w.c_str()) != 0;
    }
    LetGoLocksOn(path);
    return DeleteFileW(w.c_str()) != 0;
}

bool RemoveFile(const std::string& path) {
    return DeleteFileW(Wide(path).c_str()) != 0 || GetLastError() == ERROR_FILE_NOT_FOUND;
}

bool SetModes(const std::string& path, unsigned modes) {
    std::wstring w = Wide(path);
    DWORD attrs = GetFileAttributesW(w.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) {
        return false;
    }
    attrs &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_NORMAL);
    if ((modes & 0200) == 0) {
        attrs |= FILE_ATTRIBUTE_READONLY;
    }
    return SetFileAttributesW(w.c_str(), attrs == 0 ? FILE_ATTRIBUTE_NORMAL : attrs) != 0;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, bool onlyNew) {
    DWORD flags = FILE_ATTRIBUTE_NORMAL | (onlyNew ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    HANDLE f = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, ShareAll, nullptr,
                           onlyNew ? CREATE_NEW : CREATE_ALWAYS, flags, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool whole = GetFileType(f) == FILE_TYPE_DISK && WriteAll(f, bytes) && FlushFileBuffers(f);
    return ::CloseHandle(f) && whole;
}

bool RenameOver(const std::string& from, const std::string& to) {
    return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

FileLock::~FileLock() {
    Close();
}

bool FileLock::Open(const std::string& path, bool create, bool empty) {
    Close();
    DWORD access = GENERIC_READ | (create || empty ? GENERIC_WRITE : 0);
    HANDLE f =
        CreateFileW(Wide(path).c_str(), access, ShareAll, nullptr,
                    create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!FactsOf(f, info) || GetFileType(f) != FILE_TYPE_DISK ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
        (empty && !SetEndOfFile(f))) {
        ::CloseHandle(f);
        return false;
    }
    handle_ = Ours(f);
    Register(this, true);
    return true;
}

bool FileLock::Hold(bool shared, int seconds) {
    if (handle_ == NoHandle) {
        return false;
    }
    DWORD how = (shared ? 0 : LOCKFILE_EXCLUSIVE_LOCK) | LOCKFILE_FAIL_IMMEDIATELY;
    ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
    for (;;) {
        if (StopTaken() != Stop::None) {
            return false;
        }
        OVERLAPPED at{};
        if (LockFileEx(Win(handle_), how, 0, 1, 0, &at)) {
            return StopTaken() == Stop::None;
        }
        ULONGLONG now = GetTickCount64();
        if (now >= deadline) {
            return false;
        }
        DWORD ms = static_cast<DWORD>(deadline - now < LockRetryMs ? deadline - now : LockRetryMs);
        if (stopEvent != nullptr) {
            WaitForSingleObject(stopEvent, ms);
        } else {
            Sleep(ms);
        }
    }
}

bool FileLock::TryAlone() {
    OVERLAPPED at{};
    return handle_ != NoHandle &&
           LockFileEx(Win(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                      &at) != 0;
}

void FileLock::Close() {
    if (handle_ != NoHandle) {
        ::CloseHandle(Win(handle_));
        handle_ = NoHandle;
        Register(this, false);
    }
}

Handle OpenLog(const std::string& path) {
    HANDLE f = CreateFileW(Wide(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE, ShareAll, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        return NoHandle;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    DWORD refused =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY;
    if (!FactsOf(f, info) || GetFileType(f) != FILE_TYPE_DISK ||
        (info.dwFileAttributes & refused) != 0 || info.nNumberOfLinks != 1) {
        ::CloseHandle(f);
        return NoHandle;
    }
    return Ours(f);
}

void CloseHandle(Handle h) {
    if (h != NoHandle) {
        ::CloseHandle(Win(h));
    }
}

namespace {

// A copy of the handle, for a standard handle that outlives the original.
HANDLE Copy(HANDLE h, bool inherited) {
    HANDLE copy = nullptr;
    if (h == nullptr || h == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, inherited,
                         DUPLICATE_SAME_ACCESS)) {
        return nullptr;
    }
    return copy;
}

} // namespace

bool StandardErrorTo(Handle h) {
    HANDLE copy = Copy(Win(h), false);
    return copy != nullptr && SetStdHandle(STD_ERROR_HANDLE, copy);
}

bool StandardOutputToError() {
    return SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE)) != 0;
}

bool StandardOutputDiscarded() {
    // The null device is a character device that is no console (a serial
    // port would look the same, and is never a launcher's output).
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    return out != nullptr && out != INVALID_HANDLE_VALUE && GetFileType(out) == FILE_TYPE_CHAR &&
           !GetConsoleMode(out, &mode);
}

void SayOut(std::string_view line) {
    WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), std::string(line) + "\n");
}

void SayError(std::string_view line) {
    WriteAll(GetStdHandle(STD_ERROR_HANDLE), std::string(line) + "\n");
}

namespace {

// An argument quoted for the command line as the C runtime splits it.
std::wstring Quoted(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
        return arg;
    }
    std::wstring out = L"\"";
    std::size_t slashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, L'\\');
    return out + L'"';
}

} // namespace

long StartDoor(const DoorStart& start) {
    // The door's variables are set here, where it inherits them.
    for (const auto& [name, value] : start.environment) {
        SetEnvironmentVariableW(Wide(name).c_str(), Wide(value).c_str());
    }
    std::wstring program = Wide(start.program);
    std::wstring line = Quoted(program);
    for (const std::string& a : start.args) {
        line += L" " + Quoted(Wide(a));
    }
    // The handles the door inherits: the standard ones (its standard error
    // the relay's end when there is one), the run directory's lock, and
    // whatever the host handed over inheritable (the caller's socket),
    // which keeps its number. Every other handle of the launcher's is not
    // inheritable.
    bool ownErrors = start.errors == NoHandle || start.errors == 2;
    HANDLE handles[3] = {
        Copy(GetStdHandle(STD_INPUT_HANDLE), true), Copy(GetStdHandle(STD_OUTPUT_HANDLE), true),
        Copy(ownErrors ? GetStdHandle(STD_ERROR_HANDLE) : Win(start.errors), true)};
    HANDLE lock = start.lock != nullptr ? Win(start.lock->Held()) : nullptr;
    if (lock != nullptr && lock != INVALID_HANDLE_VALUE) {
        SetHandleInformation(lock, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = handles[0];
    si.hStdOutput = handles[1];
    si.hStdError = handles[2];
    PROCESS_INFORMATION pi{};
    std::wstring dir = Wide(start.directory);
    BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                  CREATE_SUSPENDED, nullptr, dir.c_str(), &si, &pi);
    for (HANDLE h : handles) {
        if (h != nullptr) {
            ::CloseHandle(h);
        }
    }
    if (lock != nullptr && lock != INVALID_HANDLE_VALUE) {
        SetHandleInformation(lock, HANDLE_FLAG_INHERIT, 0);
    }
    if (!started) {
        return -1;
    }
    doorProcess = pi.hProcess;
    // A stop that came before the door ran ends it before it does anything.
    if (StopTaken() != Stop::None) {
        TerminateProcess(pi.hProcess, 1);
    }
    ResumeThread(pi.hThread);
    ::CloseHandle(pi.hThread);
    return static_cast<long>(pi.dwProcessId);
}

int WaitForDoor(long) {
    if (doorProcess == nullptr) {
        return 127;
    }
    WaitForSingleObject(doorProcess, INFINITE);
    DWORD code = 0;
    bool known = GetExitCodeProcess(doorProcess, &code) != 0;
    ::CloseHandle(doorProcess);
    doorProcess = nullptr;
    if (!known) {
        return 127;
    }
    // A console event that ended the door before its own handler was in
    // ended it as a stop does; any other status beyond a byte is a door
    // that did not end by itself.
    if (code == ControlCExit) {
        return 1;
    }
    return code <= 255 ? static_cast<int>(code) : AbnormalEnd;
}

bool MakeRelay(Handle& readEnd, Handle& writeEnd) {
    HANDLE r = nullptr, w = nullptr;
    if (!CreatePipe(&r, &w, nullptr, 0)) {
        return false;
    }
    readEnd = Ours(r);
    writeEnd = Ours(w);
    return true;
}

void RelayToTheEnd(Handle readEnd) {
    bool writing = true;
    char buffer[4096];
    HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(Win(readEnd), buffer, sizeof buffer, &n, nullptr) || n == 0) {
            break;
        }
        if (writing) {
            writing = WriteAll(errors, std::string_view(buffer, n));
        }
    }
    ::CloseHandle(Win(readEnd));
}

} // namespace host::launch
