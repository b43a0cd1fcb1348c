// The messages, commands and timers that reach an indicator document through its
// view's window. Senders post or arm them on the document's first view; the view
// hands each one back to the document (tessmarkview.cpp).
#pragma once

#include "../platform/core/wintypes.h"

// Window messages.
constexpr UINT WM_POST_ADVISE = WM_USER + 3;       // wParam: the CDDEItem*
constexpr UINT WM_COMM_FRAME = WM_USER + 4;        // wParam: frame length + 1
constexpr UINT WM_COMM_PRINT_FRAME = WM_USER + 5;  // wParam: capture length + 1

// Commands (WM_COMMAND, id in the low word of wParam, lParam 0).
constexpr UINT ID_WATCH_FILE_CHANGED = 101;
constexpr UINT ID_WATCH_PATH_INVALID = 103;
constexpr UINT ID_MODEM_STATUS_CHANGED = 11001;
constexpr UINT ID_SERIAL_PORT_LOST = 11005;   // the serial reader thread ended on a hang-up
constexpr UINT ID_CAPTURES_TOO_LONG = 11006;  // captures dropped for want of their end
constexpr UINT ID_STABLE_WEIGHT_CAPTURED = 11003;
constexpr UINT ID_START_OUTPUT = 32796;
constexpr UINT ID_RESET_SOCKET = 32798;

// Timers, all set on the view's window.
constexpr UINT_PTR TIMER_POLL = 1254;             // periodic, the profile's poll interval
constexpr UINT_PTR TIMER_CAPTURE_TIMEOUT = 1255;  // once
constexpr UINT_PTR TIMER_ATTACH_OUTPUT = 1256;    // once, 1000 ms
constexpr UINT_PTR TIMER_DAY_CHECK = 1257;        // periodic, 10000 ms
constexpr UINT_PTR TIMER_TITLE_REFRESH = 1258;    // once, 4000 ms
constexpr UINT_PTR TIMER_WATCH_RETRY = 1259;      // once, 200 ms
constexpr UINT_PTR TIMER_PING = 1260;             // periodic, ping interval x 1000 ms
constexpr UINT_PTR TIMER_TIMED_CAPTURE = 1261;    // periodic
constexpr UINT_PTR TIMER_RECONNECT = 1262;        // once, 30000 ms
constexpr UINT_PTR TIMER_HOT_KEY = 1263;          // 100 ms, the view's own
constexpr UINT_PTR TIMER_START_OUTPUT = 1264;  // once, 200 ms: a start that waits for its library

// OnUpdate hint that refreshes the connection status line.
constexpr LPARAM HINT_CONNECTION = 123;
