/*
 * Storage for the one DoorState record, built from its member defaults.
 */
#include "doorkit/door_state.h"

DoorStateRecord DoorState;
