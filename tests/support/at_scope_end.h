// Puts back what a test changed for its own life (a cap, a capability) when
// its scope ends, also when an assertion leaves the scope early.
#pragma once

#include <functional>
#include <utility>

namespace tarvex::test {

class AtScopeEnd {
 public:
  explicit AtScopeEnd(std::function<void()> undo) : undo_(std::move(undo)) {}
  ~AtScopeEnd() { undo_(); }
  AtScopeEnd(const AtScopeEnd&) = delete;
  AtScopeEnd& operator=(const AtScopeEnd&) = delete;

 private:
  std::function<void()> undo_;
};

}  // namespace tarvex::test
