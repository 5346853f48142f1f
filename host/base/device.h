// The devices the host reads and writes: the caller's line, the console,
// the keyboard, a file written whole. A device is a record around the
// system's handle that says what the handle is and how it is written
// without blocking; the rules above work on devices, never on the system's
// calls. Internal to the host layer.
//
// What a platform provides (host/base/<platform>/device.cpp): adopting a
// handle it was given and telling what it is; opening a terminal device by
// its path; reading what is there now and writing what the device takes
// now, neither ever blocking; whether a device is ready now; writing
// everything, waiting in the one wait (host/base/waiting) while a device
// takes nothing; the release (what the program opened itself is closed);
// and the questions the rules ask of handles: open?, one and the same
// file?, one terminal?, a pseudo-terminal?, the modem's carrier line, a
// terminal's drain, a connection shut down for sending, a handle held on
// the null device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host::detail {

// The system's handle: a descriptor number, or a handle or socket of a
// system that has those (it fits a pointer).
using Handle = std::intptr_t;
constexpr Handle NoHandle = -1;

enum class DeviceKind : std::uint8_t {
    None,        // no handle, or one that is not open
    File,        // a regular file
    Pipe,        // a pipe or FIFO
    Terminal,    // a terminal (or a console)
    Socket,      // a connection
    OtherDevice, // a device that is no terminal (the null device, say)
    Other,       // anything else (a directory, ...)
};

// What a device is written for decides how it is asked for room: the
// console's standard output, or a line port's descriptor.
enum class DeviceUse : std::uint8_t { Console, Line };

struct Device {
    Handle handle = NoHandle;
    DeviceKind kind = DeviceKind::None;
    bool nonBlocking = false; // opened (or handed over) non-blocking
    bool askFirst = false;    // asked for room before each write
    std::size_t piece = 0;    // the most bytes per write after asking; 0: no limit
    bool owned = false;       // the program's own: closed at release
    bool rawSet = false;      // its terminal modes are the run's until restored
    bool IsOpen() const { return handle != NoHandle; }
};

// What a wait asks of a device and what it found (host/base/system_wait).
enum DeviceEvents : unsigned {
    EventIn = 1,      // bytes to read (or the end of them)
    EventOut = 2,     // room to write
    EventHangup = 4,  // asked: the far end's close where the device can tell it; found: hung up
    EventError = 8,   // found: the device failed (a pipe whose reader has gone)
    EventInvalid = 16 // found: the handle is not open
};

// Why a write failed.
enum class WriteFailure : std::uint8_t {
    None,
    NotOpen, // the handle is not open (for writing)
    Denied,  // not allowed
    Other,   // the disk is full, the peer has gone, ...
};

// Takes a handle the host handed over, written as `use` says; false (and
// the record empty) when it is not open.
bool AdoptDevice(Device& d, Handle h, DeviceUse use);
// Opens a terminal device by its path as the line (the program's own,
// non-blocking, in raw modes for the run): nullptr when it is open, else
// why it cannot be used ("cannot open", "not a terminal device").
const char* OpenTerminalDevice(Device& d, const std::string& path);
// Its terminal modes back, closed when it is the program's own, the record
// empty.
void ReleaseDevice(Device& d);

// The bytes there are now: how many, 0 when none is there now, -1 when the
// device hung up or failed.
long ReadNow(Device& d, std::uint8_t* buffer, std::size_t size);
// The same, for a device a wait has just found readable: read at once,
// without asking first.
long ReadReady(Device& d, std::uint8_t* buffer, std::size_t size);
// The bytes the device takes now: 0 when it takes none without blocking,
// -1 when the write failed (LastWriteFailure says why).
long WriteNow(const Device& d, const void* bytes, std::size_t size);
WriteFailure LastWriteFailure();
// Every byte, going on after a partial write; a device that takes nothing
// now is waited for in the one wait.
WriteFailure WriteAll(Handle h, std::string_view bytes);
// Whether the device has one of `events` now (or has hung up), asked
// without waiting.
bool ReadyNow(const Device& d, unsigned events);

// What the handle is; None when it is not open.
DeviceKind KindOf(Handle h);
// Any answer but "not open" counts as open.
bool HandleOpen(Handle h);
// Open for writing (not read-only).
bool HandleWritable(Handle h);
// `a` and `b` are open on one and the same file.
bool SameFile(Handle a, Handle b);
// `a` and `b` are one terminal device.
bool SameTerminal(Handle a, Handle b);
// Puts the null device on `h`, which is not open, so that no file the
// program opens later gets it: opened for writing or reading, and kept
// open in programs the program starts (`inherited`) or not.
void HoldOnNull(Handle h, bool forWriting, bool inherited);

// The device path names a terminal, told without opening it (an open may
// raise a modem's lines, a close drop them).
bool PathIsTerminalDevice(const std::string& path);
// The terminal is the slave side of a pseudo-terminal.
bool IsPseudoTerminal(const Device& d);
// The device reports its modem lines, and the carrier line is on (true
// where it reports none).
bool HasModemLines(const Device& d);
bool CarrierLineOn(const Device& d);
// Waits in the system until what was written to the terminal has gone out
// (a signal ends it early).
void DrainTerminal(const Device& d);
// The connection sends no more; false when it cannot be shut down.
bool ShutDownSending(const Device& d);

} // namespace host::detail
