// Change notifications on a folder under the Windows calls, over inotify. The
// handle is a waitable object: it is signalled while changes are queued, and
// the wait that reports it takes them, so every change after that wake-up
// signals the next wait (as the system records changes that come before
// FindNextChangeNotification).
#pragma once

#include "../core/wintypes.h"

constexpr DWORD FILE_NOTIFY_CHANGE_FILE_NAME = 0x00000001;
constexpr DWORD FILE_NOTIFY_CHANGE_DIR_NAME = 0x00000002;
constexpr DWORD FILE_NOTIFY_CHANGE_ATTRIBUTES = 0x00000004;
constexpr DWORD FILE_NOTIFY_CHANGE_SIZE = 0x00000008;
constexpr DWORD FILE_NOTIFY_CHANGE_LAST_WRITE = 0x00000010;

// nullptr when `folder` is empty, missing, not a folder or cannot be watched
// (errno tells why). Only the folder itself is watched: `watch_subtree` must be FALSE.
HANDLE FindFirstChangeNotificationA(const char* folder, BOOL watch_subtree, DWORD filter);
// Asks for the next change; the changes the last wait reported are already taken.
BOOL FindNextChangeNotification(HANDLE change);
BOOL FindCloseChangeNotification(HANDLE change);
