// A time without a workbook to write to: the application could not start, or
// its workbook could not be opened (missing, or the office died and a new one
// failed). Its tickets go to the error log with their values, its weights are
// counted, and it is said in one box at most, however many tickets it takes.
#pragma once

#include <ctime>
#include <optional>

#include "platform/core/cstring.h"
#include "plugin_common/retry_spacing.h"

class WorkbookOutage {
 public:
  // There is no workbook to write to.
  bool Ongoing() const { return state_.has_value(); }
  // Why, in the words logged; empty while the workbook is there.
  CString Cause() const { return state_ ? state_->cause : CString(); }
  // The application never started for this output: no attempt can end the
  // outage, so none is made.
  bool WithoutApplication() const { return state_ && state_->without_application; }
  // An attempt to reach the workbook may be made at `now`: always while it is
  // there; in an outage at most one per spacing, as each may wait for an office
  // start on the user-interface thread.
  bool AttemptDue(std::time_t now) const { return !state_ || attempts_.Due(now); }

  // The application could not start, for `why`.
  void ApplicationFailed(const CString& why, std::time_t now);
  // An attempt that ended at `now` left no sheet to write to, for `cause`: the
  // outage begins, or goes on; its cause is logged when new. However long the
  // attempt took, the next is due a spacing after `now`.
  void AttemptFailed(const char* cause, std::time_t now);
  // The sheet is there (again), or the output stops, at `now`: the weights
  // the outage lost are told in one line, and the next outage starts afresh.
  void End(std::time_t now);

  // The outage has not been shown in a box yet.
  bool Unshown() const { return state_ && !state_->shown; }
  // The outage is shown in a box; without an outage there is nothing to mark,
  // so a box about something else never silences a later outage. Marked before
  // the box: its loop may run other work of the program.
  void Shown() {
    if (state_) state_->shown = true;
  }
  // A weight the outage did not let be written.
  void LostWeight() {
    if (state_) ++state_->lost_weights;
  }

 private:
  struct State {
    CString cause;
    // When it began, by the program's clock.
    std::time_t since = 0;
    bool without_application = false;
    bool shown = false;
    unsigned long lost_weights = 0;
  };
  std::optional<State> state_;
  RetrySpacing attempts_;
};
