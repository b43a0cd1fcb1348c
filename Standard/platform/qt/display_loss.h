// The display going away (the X server ended, a logout that takes the display
// first): the toolkit then ends the process at once, after a warning about the
// broken connection. That warning is the last moment the program runs with
// everything still in place, so the end is run from there.
#pragma once

#include <functional>

// While it lives, has `end` run once, on the user-interface thread, when the
// connection to the X display is found broken: at the toolkit's warning that
// it ends the process, after which the process ends with the toolkit's status
// (1) without running the toolkit's own way out; or, at a warning the toolkit
// goes on after, from the event loop once the call that warned has returned.
// Nothing happens on a platform without X (offscreen).
class DisplayLossEnd {
 public:
  explicit DisplayLossEnd(std::function<void()> end);
  // `end` cannot run any more from here on.
  ~DisplayLossEnd();
  DisplayLossEnd(const DisplayLossEnd&) = delete;
  DisplayLossEnd& operator=(const DisplayLossEnd&) = delete;

 private:
  bool installed_ = false;
};
