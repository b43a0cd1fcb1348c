// Modem lines a test can move. A pseudo-terminal has no modem lines, so while
// a ScopedModemLines lives every serial port opened takes its lines from it.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/serial/commapi.h"

namespace tarvex::test {

class ScopedModemLines {
 public:
  explicit ScopedModemLines(DWORD initial = 0);
  ~ScopedModemLines();
  ScopedModemLines(const ScopedModemLines&) = delete;
  ScopedModemLines& operator=(const ScopedModemLines&) = delete;

  // Sets the input lines (MS_CTS_ON, MS_DSR_ON, MS_RING_ON, MS_RLSD_ON) and
  // tells every port opened under this object.
  void Set(DWORD status);

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  ModemLineSourceFactory previous_;
};

}  // namespace tarvex::test
