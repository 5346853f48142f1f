/*
 * Holds the one DoorState that the door kit's I/O routines share.
 */
#include "doorkit/door_io.h"

DoorStateRecord DoorState;
