/*
 * Defines the one shared record, which starts in local mode.
 */
#include "doorkit/caller_info.h"

CallerInfoRecord CallerInfo;
