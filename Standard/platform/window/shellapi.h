// The shell's services the program calls: the notification-area icon, icons
// from the resources, opening a document with its default program, and the
// single-instance lock with its knock on the running copy.
#pragma once

#include <functional>

#include "../core/cstring.h"
#include "wnd.h"

struct HICON__;
using HICON = HICON__*;
using HWND = CWnd*;
using HINSTANCE = void*;

constexpr DWORD NIM_ADD = 0;
constexpr DWORD NIM_MODIFY = 1;
constexpr DWORD NIM_DELETE = 2;
constexpr UINT NIF_MESSAGE = 0x1;
constexpr UINT NIF_ICON = 0x2;
constexpr UINT NIF_TIP = 0x4;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT IMAGE_ICON = 1;

struct NOTIFYICONDATAA {
  DWORD cbSize = 0;
  HWND hWnd = nullptr;
  UINT uID = 0;
  UINT uFlags = 0;
  UINT uCallbackMessage = 0;
  HICON hIcon = nullptr;
  char szTip[128] = {};
};
// The size the record is filled with, as the shell of the original expects.
constexpr DWORD NOTIFYICONDATA_SIZE = 508;

// What the toolkit offers of the shell; found on the window system.
class ShellHost {
 public:
  virtual ~ShellHost() = default;
  // Adds, changes or removes the icon; a click on it posts uCallbackMessage to
  // hWnd with wParam uID and lParam WM_LBUTTONDOWN or WM_RBUTTONDOWN.
  virtual bool NotifyIcon(DWORD message, const NOTIFYICONDATAA& data) = 0;
  // Icon resource `id` at cx by cy pixels, or null when there is none.
  virtual HICON LoadIconResource(UINT id, int cx, int cy) = 0;
  virtual void DestroyIcon(HICON icon) = 0;
  // Listens for later copies of the program; each knock calls `on_knock` on the
  // user-interface thread. False when the channel cannot be opened.
  virtual bool ListenForKnocks(const char* name, std::function<void()> on_knock) = 0;
  // Asks the copy listening under `name` to come forward; false when none answers.
  virtual bool KnockOnRunningCopy(const char* name) = 0;
};

BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATAA* data);
HICON LoadImageA(HINSTANCE instance, UINT resource_id, UINT type, int cx, int cy, UINT flags);
BOOL DestroyIcon(HICON icon);
// Opens `file` with the desktop's default program (verb "open"); returns a value
// above 32 when the opener started, as the original does.
INT_PTR ShellExecuteA(HWND wnd, const char* verb, const char* file, const char* params,
                      const char* dir, int show);

// The single-instance lock of the user, "<InstanceFolder><name>.lock": held
// while the returned handle is open. *already_exists is TRUE (and the handle
// null) when another copy holds it; a null handle without it means the lock
// cannot be used (or the channel beside it, "<name>.sock", has too long a
// path for a socket), and `why` (when given) says why.
HANDLE CreateInstanceMutex(const char* name, BOOL* already_exists, CString* why = nullptr);
void CloseInstanceMutex(HANDLE mutex);
// The folder of the per-user lock and channel, "<base>/tarvex-<uid>/" (base:
// $XDG_RUNTIME_DIR, else the user's state folder), only the user can reach
// (core/private_folder.h).
// Empty, with the reason in *why, when it cannot be made or trusted.
CString InstanceFolder(CString* why);

// Calls proc for every top-level window of this program until it returns FALSE.
using WNDENUMPROC = BOOL (*)(HWND wnd, LPARAM param);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM param);
// Brings a window to the top of the desktop.
BOOL SetForegroundWindow(HWND wnd);
// The caption, cut to max - 1 characters; returns its length.
int GetWindowTextA(HWND wnd, char* buffer, int max);
