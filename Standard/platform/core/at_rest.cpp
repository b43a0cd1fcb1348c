#include "at_rest.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

// A box asked for on a worker thread runs its loop on the user-interface
// thread but is counted from the thread that asked.
std::atomic<int> modal_loops{0};
struct LibraryCalls {
  HMODULE module;
  int running;
};
// Only libraries with a call running, a handful at most; user-interface
// thread only, as every library call is.
std::vector<LibraryCalls> library_calls;

std::vector<LibraryCalls>::iterator CallsInto(HMODULE module) {
  return std::find_if(library_calls.begin(), library_calls.end(),
                      [module](const LibraryCalls& calls) { return calls.module == module; });
}

}  // namespace

ModalLoopScope::ModalLoopScope() {
  ++modal_loops;
}

ModalLoopScope::~ModalLoopScope() {
  --modal_loops;
}

LibraryCallScope::LibraryCallScope(HMODULE module) : module_(module) {
  const auto calls = CallsInto(module);
  if (calls == library_calls.end()) {
    library_calls.push_back({module, 1});
  } else {
    ++calls->running;
  }
}

LibraryCallScope::~LibraryCallScope() {
  const auto calls = CallsInto(module_);
  if (--calls->running == 0) library_calls.erase(calls);
}

int LibraryCallsRunning(HMODULE module) {
  const auto calls = CallsInto(module);
  return calls == library_calls.end() ? 0 : calls->running;
}

bool ProgramAtRest() {
  return modal_loops == 0 && library_calls.empty();
}
