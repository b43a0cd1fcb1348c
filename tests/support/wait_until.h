// Waiting in tests for something another thread or process does, bounded.
#pragma once

#include <chrono>
#include <thread>

namespace tarvex::test {

// Waits until `done` holds, looking every 2 ms; true when it did in time.
template <class Pred>
bool WaitUntil(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace tarvex::test
