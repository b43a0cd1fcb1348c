// Global hot keys and synthetic key strokes. The toolkit that reaches the
// desktop's keyboard installs the host; without one no hot key can be
// registered and nothing is typed.
#pragma once

#include <cstdint>

#include "../core/wintypes.h"

class CWnd;

constexpr UINT MOD_ALT = 0x0001;
constexpr UINT MOD_CONTROL = 0x0002;
constexpr UINT MOD_SHIFT = 0x0004;
constexpr UINT MOD_WIN = 0x0008;
// Holding the chord down does not repeat WM_HOTKEY.
constexpr UINT MOD_NOREPEAT = 0x4000;

constexpr WORD VK_BACK = 0x08;
constexpr WORD VK_TAB = 0x09;
constexpr WORD VK_RETURN = 0x0D;
constexpr WORD VK_ESCAPE = 0x1B;

constexpr DWORD INPUT_KEYBOARD = 1;
constexpr DWORD KEYEVENTF_KEYUP = 0x0002;
// wScan holds a character to type as itself; wVk is 0.
constexpr DWORD KEYEVENTF_UNICODE = 0x0004;

struct KEYBDINPUT {
  WORD wVk;
  WORD wScan;
  DWORD dwFlags;
  DWORD time;
  std::uintptr_t dwExtraInfo;
};

struct INPUT {
  DWORD type;
  KEYBDINPUT ki;
};

class KeyboardHost {
 public:
  virtual ~KeyboardHost() = default;
  // Posts WM_HOTKEY (id, MAKELPARAM(modifiers, vk)) to `wnd` whenever the chord
  // is pressed; false when the chord cannot be had (another program holds it,
  // or this window already has the id).
  virtual bool RegisterHotKey(CWnd* wnd, int id, UINT modifiers, UINT vk) = 0;
  virtual bool UnregisterHotKey(CWnd* wnd, int id) = 0;
  // Plays the records in order; returns how many went in.
  virtual UINT SendInput(UINT count, const INPUT* inputs) = 0;
};

// Returns the previous host.
KeyboardHost* SetKeyboardHost(KeyboardHost* host);

BOOL RegisterHotKey(CWnd* wnd, int id, UINT modifiers, UINT vk);
BOOL UnregisterHotKey(CWnd* wnd, int id);
// `size` must be sizeof(INPUT).
UINT SendInput(UINT count, const INPUT* inputs, int size);
