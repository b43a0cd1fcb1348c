// Opening a plain file without ever waiting on what stands under its name.
//
// Anyone who can write a folder can put a pipe or a device under a log's, a
// settings file's or a web page's name; an open or a read that waits on it
// for ever would stop the thread that asked. So the open does not wait, and
// anything but a plain file is refused.
#pragma once

#include <sys/types.h>

// Opens `path` with the open(2) `flags` (O_NOFOLLOW refuses a link) and the
// creation `mode`; the descriptor is closed on exec and blocks as usual once
// open. Returns the descriptor, or -1 with the errno in `*error`: EISDIR for a
// folder, kErrnoNotPlainFile (system_error.h) for a pipe, a device or a
// socket, ELOOP for a link refused.
int OpenPlainFile(const char* path, int flags, mode_t mode, int* error);
