// Event objects on eventfd, so a worker thread can wait on one together with a
// device, socket or inotify descriptor in a single poll.
#pragma once

#include "handle.h"

// `attrs` and `name` are accepted for the callers' sake; events are never shared by name.
HANDLE CreateEventA(void* attrs, BOOL manual_reset, BOOL initial_state, const char* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Readable while the event is set; for platform code that polls it with other descriptors.
int EventPollFd(HANDLE event);
