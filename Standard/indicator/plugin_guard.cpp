#include "indicator/plugin_guard.h"

#include <algorithm>

#include "indicator/capdll.h"
#include "platform/core/at_rest.h"

namespace {

// The guards of the libraries that have bindings now, at most one per library;
// user-interface thread only.
std::vector<PluginGuard*>& Guards() {
  static std::vector<PluginGuard*> guards;
  return guards;
}

}  // namespace

std::shared_ptr<PluginGuard> PluginGuard::Join(HMODULE module, CCapDll* binding) {
  std::shared_ptr<PluginGuard> guard;
  for (PluginGuard* known : Guards()) {
    if (known->module_ == module) guard = known->shared_from_this();
  }
  if (!guard) {
    guard.reset(new PluginGuard(module));
    Guards().push_back(guard.get());
  }
  guard->members_.push_back(binding);
  return guard;
}

void PluginGuard::Leave(CCapDll* binding) {
  std::erase(members_, binding);
}

PluginGuard::~PluginGuard() {
  std::erase(Guards(), this);
}

bool PluginGuard::Busy() const {
  return settling_ || LibraryCallsRunning(module_) > 0;
}

CCapDll* PluginGuard::First(bool (*wanted)(const CCapDll&)) const {
  const auto found = std::find_if(members_.begin(), members_.end(),
                                  [wanted](const CCapDll* binding) { return wanted(*binding); });
  return found == members_.end() ? nullptr : *found;
}

void PluginGuard::Settle() {
  if (Busy()) return;
  // The last binding's end lets go of the guard.
  const std::shared_ptr<PluginGuard> keep = shared_from_this();
  settling_ = true;
  // A delivery's or an end's own box may let more wait, through any binding:
  // look again after each.
  for (;;) {
    if (CCapDll* binding = First([](const CCapDll& b) { return b.HasWaiting(); })) {
      binding->DeliverWaiting();
    } else if (CCapDll* retired = First([](const CCapDll& b) { return b.retired_; })) {
      retired->End();
    } else {
      break;
    }
  }
  settling_ = false;
}
