#include "keyboard.h"

#include <atomic>

namespace {

std::atomic<KeyboardHost*> keyboard{nullptr};

}  // namespace

KeyboardHost* SetKeyboardHost(KeyboardHost* host) {
  return keyboard.exchange(host);
}

BOOL RegisterHotKey(CWnd* wnd, int id, UINT modifiers, UINT vk) {
  KeyboardHost* host = keyboard.load();
  return host && wnd && host->RegisterHotKey(wnd, id, modifiers, vk) ? TRUE : FALSE;
}

BOOL UnregisterHotKey(CWnd* wnd, int id) {
  KeyboardHost* host = keyboard.load();
  return host && wnd && host->UnregisterHotKey(wnd, id) ? TRUE : FALSE;
}

UINT SendInput(UINT count, const INPUT* inputs, int size) {
  KeyboardHost* host = keyboard.load();
  if (host == nullptr || inputs == nullptr || size != static_cast<int>(sizeof(INPUT))) return 0;
  return host->SendInput(count, inputs);
}
