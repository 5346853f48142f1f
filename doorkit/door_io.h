// The door kit's I/O layer, its chief header: the layer's record of flags
// and counters (one process-wide instance, given its start values by
// KitStart), the colour triple that every output call carries and the
// control bytes of the output and key roads. The layer's routines are
// declared by their own files (door_output, door_keys, door_input_line,
// fossil, kit_start, exit_codes).
#pragma once

#include "host/codec/pc_colors.h"

#include <cstdint>

struct ColorAttr {
    std::uint8_t Background = Black;     // PC colour 0-7
    std::uint8_t Foreground = LightGrey; // PC colour 0-15, 8-15 bright
    std::uint8_t Blink = 0;              // exactly 1 blinks
};

struct DoorStateRecord {
    ColorAttr CurrentColor{Black, White, 0};
    bool OutBuffered = false;
    bool FossilPresent = false;
    bool ExtendedKey = false;
    bool KeyWaiting = false;
    std::uint8_t IdleCount = 5;
    std::uint8_t IdleLimit = 5;
    std::uint16_t LastMinute = 0;
};

extern DoorStateRecord DoorState;

constexpr char Esc = 27;
constexpr char Bel = 7;
constexpr char Bs = 8;
constexpr char Lf = 10;
constexpr char Ff = 12;
constexpr char Cr = 13;
