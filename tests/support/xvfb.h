// An Xvfb server on a free display number, for tests that need a real X
// display (hot keys, typing, screenshots). It ends with the object.
#pragma once

#include <sys/types.h>

#include <string>

namespace tarvex::test {

class Xvfb {
 public:
  // Starts the server with one screen of `screen` ("WxHxDepth") and waits until
  // it names its display; `ok()` says whether it did.
  explicit Xvfb(const std::string& screen = "1024x768x24");
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool ok() const { return !display_.empty(); }
  // ":N"
  const std::string& display() const { return display_; }
  // Ends the server now, as a display that goes away, and waits until it has.
  void End();

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace tarvex::test
