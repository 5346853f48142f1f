// The figures of `make bench` beyond the idle cost and the key echo: the
// time from start to the first byte on the line against the sysop screen's
// pause, the CPU an R round takes next to the floor program that makes
// only its system calls and the plain program that builds its bytes too
// (and in UTF-8 next to code page 437), the system calls of a whole round, a full coloured auto
// message sent with and without buffering next to the same bytes written raw, the writes it takes
// to the line and the console, and the peak resident memory of a door next to that of an empty C++
// program.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

// The menu's prompt ends so; the pause after the message so.
extern const std::string MenuPromptEnd;
extern const std::string PauseEnd;

// 25 lines of 79 columns each, with colour codes, as the editor stores them.
std::string FullColouredMessage();

// Milliseconds from the door's start to its first byte on the line.
struct StartFigure {
    double medianMs = 0;
    double minMs = 0;
    double maxMs = 0;
    int runs = 0;
};
StartFigure TimeToFirstLineByte(int runs);

// The bytes a program sent for an R round: the screen up to the pause and
// the menu after it.
struct RoundBytes {
    std::string screen;
    std::string menu;
};

// The CPU of an R round: from the caller's R at the menu through the
// message and the pause to the menu again. The door, the floor program
// (handed the door's bytes), the plain program and the door with
// FOSSIL_CHARSET=UTF-8 each make one round in turn, in an order shuffled
// every round; each figure is the median over the blocks of a round's CPU,
// each ratio the median of the blocks' ratios (door to floor, door to
// plain, UTF-8 to code page 437).
struct RoundFigure {
    double doorUs = 0;
    double floorUs = 0;
    double plainUs = 0;
    double utf8Us = 0;
    double floorRatio = 0;
    double plainRatio = 0;
    double utf8Ratio = 0;
    bool sameBytes = false; // the plain program sent the door's bytes
    bool ok = false;
};
RoundFigure CpuPerRound(int blocks, int roundsPerBlock);

// The system calls of a whole R round, after the caller's R through the
// wait at the pause to the wait at the menu again, as strace records them
// over a few rounds (the largest count): the door's, the floor program's
// and the plain program's. Not ok without strace.
struct SyscallFigure {
    int door = 0;
    int floor = 0;
    int plain = 0;
    bool ok = false;
};
SyscallFigure SyscallsPerRound(int rounds);

// Runs a door under `program` (its name, looked for in PATH, and its
// arguments: valgrind, a profiler) through `rounds` whole R rounds and hangs up; false when the
// door did not answer.
bool RoundsUnder(std::vector<std::string> program, int rounds);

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
