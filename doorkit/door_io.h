// The door kit's I/O layer: output, the FOSSIL link, keys and the watch,
// line input, start-up and shut-down, and the state they keep.
#pragma once

#include "doorkit/door_input_line.h"
#include "doorkit/door_keys.h"
#include "doorkit/door_output.h"
#include "doorkit/door_state.h"
#include "doorkit/exit_codes.h"
#include "doorkit/fossil.h"
#include "doorkit/kit_start.h"
