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
// Function 0Bh, transmit without waiting: queues the byte when the queue
// has room for it and says whether it did. A port that sends nowhere (no
// binding, no carrier) takes every byte. The door kit waits itself while
// the queue is full, so that its watch runs during the wait.
bool LineTransmitNoWait(std::uint8_t port, std::uint8_t ch);
// Function 19h, write a block without waiting: queues the bytes from the
// first on as far as the queue has room for them now, each as 0Bh queues
// it, and says how many it queued. Nothing is written out meanwhile.
std::size_t LineWriteBlock(std::uint8_t port, std::string_view bytes);

namespace detail {
// Releases every port: its output drained while the far end takes it, its
// terminal modes restored, a connection of its own closed. The exit chain
// does this at the end.
void LineRelease();
} // namespace detail

} // namespace host
