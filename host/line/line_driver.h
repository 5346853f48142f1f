// The built-in FOSSIL-style line driver: ports 0 to 3 (COM1 to COM4), bound
// by FOSSIL_COM1 to FOSSIL_COM4 (host/line_binding), with the five functions
// the door asks of a FOSSIL driver and the same status bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace host {

constexpr std::uint16_t LineCarrier = 1u << 7;   // modem status: carrier detect
constexpr std::uint16_t LineDataReady = 1u << 8; // line status: received data waiting
// Line status: everything written out has left the door (bytes gathered
// since the last write-out are written at the next wait).
constexpr std::uint16_t LineOutputEmpty = 1u << 14;

// Function 04h: true when the driver answered (AX = 1954h).
bool LineInitialize(std::uint8_t port);
// Function 05h.
void LineDeinitialize(std::uint8_t port);
// Function 03h: the status word.
std::uint16_t LineStatus(std::uint8_t port);
// The carrier bit of the status word alone, as cheaply as it can be read:
// the door's watch asks for it before and after every text it sends.
bool LineCarrierDetect(std::uint8_t port);
// Function 02h: waits until a byte has arrived.
std::uint8_t LineReceive(std::uint8_t port);
// How a write waits besides for room in the queue. ForEmpty: each byte is
// queued only when everything written out before it has left the driver
// ("output empty"), so that nothing of the door's is held back across a
// wait (the unbuffered default); ForRoom: only while the queue is full
// (OUTBUFF=ON).
enum class LineWait : std::uint8_t { ForEmpty, ForRoom };
// Function 01h, transmit with wait, for a run of bytes: each is queued as
// the caller's terminal takes it (FOSSIL_CHARSET, telnet), in order, the
// writer waiting in the one wait as `wait` says, with the room-wait hook
// (host/waiting) after each wait. A port that sends nowhere (no binding,
// no carrier) takes every byte.
void LineWrite(std::uint8_t port, std::string_view bytes, LineWait wait);
// Function 0Bh, transmit without waiting: queues the byte when the queue
// has room for it now and says whether it did. A port that sends nowhere
// takes every byte.
bool LineTransmitNoWait(std::uint8_t port, std::uint8_t ch);

namespace detail {
// Releases every port: its output drained while the far end takes it, its
// terminal modes restored, a connection of its own closed. The exit chain
// does this at the end.
void LineRelease();
} // namespace detail

} // namespace host
