// The figures of `make bench` beyond the idle cost and the key echo: the
// time from start to the first byte on the line against the sysop screen's
// pause, a full coloured auto message sent with and without buffering next
// to the same bytes written raw, the writes it takes to the line and the
// console, and the peak resident memory of a door next to that of an empty
// C++ program.
#pragma once

#include <cstddef>

namespace bench {

// Milliseconds from the door's start to its first byte on the line.
struct StartFigure {
    double medianMs = 0;
    double minMs = 0;
    double maxMs = 0;
    int runs = 0;
};
StartFigure TimeToFirstLineByte(int runs);

// Microseconds from the caller's R to the viewer's last byte (the pause
// prompt), medians over the rounds; `rawUs` for the same bytes written by a
// plain process in one write, measured in each round right after the doors.
struct SendFigure {
    double bufferedUs = 0;
    double unbufferedUs = 0;
    double rawUs = 0;
    std::size_t bytes = 0;
    bool ok = false;
};
SendFigure TimeToSendMessage(int rounds);

// The writes the door makes for one full coloured auto message, from the
// caller's R to the pause prompt, on the line and to the console.
struct WriteFigure {
    int lineWrites = 0;
    std::size_t lineBytes = 0;
    int consoleWrites = 0;
    std::size_t consoleBytes = 0;
    bool ok = false;
};
WriteFigure WritesForMessage(bool outBuffered);

// Peak resident size (KiB) of an empty C++ program with the C++ runtime
// linked in, as the door is; -1 when it cannot be run.
long BaselinePeakKiB();

} // namespace bench
