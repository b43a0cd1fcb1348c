#include "Tarvex_Excel2002/workbook_outage.h"

#include "Tarvex_Excel2002/excel_error_log.h"

void WorkbookOutage::ApplicationFailed(const CString& why, std::time_t now) {
  AttemptFailed(why, now);
  state_->without_application = true;
}

void WorkbookOutage::AttemptFailed(const char* cause, std::time_t now) {
  attempts_.Attempted(now);
  if (!state_) {
    state_ = State();
    state_->since = now;
  }
  if (state_->cause != cause) LogError(CString(cause) + "\r\n");
  state_->cause = cause;
}

void WorkbookOutage::End(std::time_t now) {
  if (state_ && state_->lost_weights > 0) {
    LogError(LostWeightsEntry(state_->lost_weights, state_->since, now));
  }
  state_.reset();
  attempts_.Reached();
}
