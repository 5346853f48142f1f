// What tests and the fuzz targets reach of host_base beyond the programs'
// own calls: the standard streams looked at afresh, keys typed ahead, the
// clock replaced, the text screen read back and its frames watched.
#pragma once

#include "host/base/clock.h"
#include "host/base/text_screen.h"

#include <string_view>

namespace host {

// Looks at standard output afresh, for a program (or a test) that has moved
// another file onto it. What the console still held is dropped: a caller
// that wants it written calls LocalFlush first.
void ConsoleRebind();

// From now on the console takes every byte and writes none, as when the
// caller has standard output and standard error too: for a program that
// runs the door's output and reads none of it (the fuzz targets).
void ConsoleNowhere();

// Looks at standard input afresh, for a program (or a test) that has moved
// another file onto it: a raw mode set is restored first, keys not yet read
// are dropped.
void KeyboardRebind();

// Keys as if typed ahead on standard input that is no terminal: they come
// in order, before what standard input holds (for the fuzz targets, which
// type millions of keys and would spend most of their time in a pipe).
void TypeAhead(std::string_view keys);

// Replaces the clock; null restores the system clock.
using ClockSource = ClockReading (*)();
void SetClockSource(ClockSource source);

// The cell at column `x` and row `y`, both counted from 1.
ScreenCell ScreenCellAt(int x, int y);
ScreenImage ScreenSnapshot();

// Called each time a frame of an animation is complete; null removes it.
using ScreenFrameHook = void (*)();
void SetScreenFrameHook(ScreenFrameHook hook);

} // namespace host
