#include "keystate.h"

#include <mutex>
#include <utility>

namespace {

std::mutex source_lock;
KeyStateSource& Source() {
  static KeyStateSource source;
  return source;
}

}  // namespace

SHORT GetKeyState(int virtual_key) {
  KeyStateSource source;
  {
    std::lock_guard lock(source_lock);
    source = Source();
  }
  return source ? source(virtual_key) : 0;
}

KeyStateSource SetKeyStateSource(KeyStateSource source) {
  std::lock_guard lock(source_lock);
  return std::exchange(Source(), std::move(source));
}
