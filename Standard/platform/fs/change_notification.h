// Change notifications on a folder under the Windows calls, over inotify. The
// handle is a waitable object: WaitForMultipleObjects sees it signalled while
// changes are queued, and FindNextChangeNotification takes them away.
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
// Takes the queued changes, so the handle is signalled again by the next one.
BOOL FindNextChangeNotification(HANDLE change);
BOOL FindCloseChangeNotification(HANDLE change);
