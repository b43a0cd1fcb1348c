// An indicator's log window: the last 100 lines, each also copied to the daily
// log file that all indicators share.
#pragma once

#include <ctime>

#include "../platform/core/file.h"
#include "../platform/window/richedit.h"

class CRichCtrl : public CRichEditCtrl {
 public:
  // Lines the window keeps; more than this and the oldest go before the next append.
  static constexpr int kMaxLines = 100;

  CRichCtrl() = default;
  ~CRichCtrl() override = default;

  // Shows `text` (ending "\r\n") at the end of the window and copies it to the
  // daily file; stamp non-zero puts the local time in front.
  void AddLine(const char* text, int stamp);
  // Appends `text` to today's daily file. Without the daily log's folder the
  // text is not kept; a file that cannot be written is said once in this
  // window (again after it was written once more).
  void WriteDailyLog(const char* text);

  // Opened and closed around each write of the daily file.
  CFile DailyFile;
  // The reason last said in the window why the daily file is not written;
  // empty while it is.
  CString DailyFailureSaid;

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  int OnCreate() override;
  // The clock of the time stamps and the daily file's date.
  virtual std::time_t Now() const;

 private:
  void WriteDailyLogAt(const char* text, std::time_t when);
  // Shows `text` at the end of the window, stamped with `now` when `stamp`;
  // returns what was shown.
  CString Show(const char* text, int stamp, std::time_t now);
};
