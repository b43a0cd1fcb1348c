// The application log "log.txt": one time-stamped line per call, written only
// while the file exists (creating the empty file switches the log on).
#pragma once

#include "../platform/core/cstring.h"
#include "../platform/core/file.h"

class CLogger {
 public:
  explicit CLogger(const char* path);
  virtual ~CLogger() = default;
  CLogger(const CLogger&) = delete;
  CLogger& operator=(const CLogger&) = delete;

  // Appends "%m-%d-%Y %H:%M:%S " + text + "\n"; nothing when the file is
  // missing. A file that is there but cannot be written is said once (again
  // after it was written once more) in the first indicator's window, or on
  // standard error while none is open.
  void Write(const char* text);

  CFile File;
  CString Path;
  // The reason last said why the file is not written; empty while it is.
  CString FailureSaid;
};

// Created by the application at start-up, deleted by the main frame; null outside that span.
extern CLogger* theLogger;

// CLogger::Write on theLogger when there is one.
void LogMessage(const char* text);
