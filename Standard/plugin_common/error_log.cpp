#include "plugin_common/error_log.h"

#include <cstdio>

#include "platform/core/file.h"
#include "platform/core/text_append.h"
#include "platform/module/plugin_note.h"
#include "platform/shell/folders.h"
#include "plugin_common/instance_table.h"

namespace {

// What was said of a failure while no indicator was written for: standard error
// hears of it once per outage too.
CString& FailureSaidWithoutRecord() {
  static CString said;
  return said;
}

// The log went in again: its next failure is a new outage.
void ForgetFailure() {
  for (int i = 0; i < InstanceTable.GetSize(); ++i) {
    if (CInstanceRecord* record = InstanceTable.GetAt(i)) record->ErrorLogFailureSaid.Empty();
  }
  FailureSaidWithoutRecord().Empty();
}

// Entries that cannot be kept are lost tickets: said once per outage in the
// window of each indicator this module writes for (each of them loses its
// entries to the same log), and on standard error.
void SayFailure(const CString& path, const CString& reason) {
  CString notice;
  bool any_record = false;
  for (int i = 0; i < InstanceTable.GetSize(); ++i) {
    CInstanceRecord* record = InstanceTable.GetAt(i);
    if (record == nullptr) continue;
    any_record = true;
    const CString line = NewFailureNotice("error log", path, reason, record->ErrorLogFailureSaid);
    if (line.IsEmpty()) continue;
    SayInIndicatorWindow(record->Instance, line.Left(line.GetLength() - 2));
    notice = line;
  }
  if (!any_record) notice = NewFailureNotice("error log", path, reason, FailureSaidWithoutRecord());
  if (!notice.IsEmpty()) std::fputs(notice, stderr);
}

}  // namespace

BOOL AppendErrorLog(std::initializer_list<const char*> fixed_paths, const char* text) {
  // A log none of whose files opens is told by the first that failed for more
  // than a missing folder: a log without its folder is switched off, as the
  // program's own logs are.
  CString first_path;
  CString first_reason;
  for (const char* fixed : fixed_paths) {
    const CString path = MapFixedPath(fixed);
    CFile file;
    CFileException error(CFileException::none, 0, path);
    const AppendResult result = AppendTextMode(
        file, path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite, text, &error);
    if (result == AppendResult::Written) {
      ForgetFailure();
      return TRUE;
    }
    // Only a file that does not open sends the text on to the next one.
    if (result == AppendResult::NotWritten) {
      SayFailure(path, error.Reason());
      return FALSE;
    }
    if (first_path.IsEmpty() && error.m_cause != CFileException::fileNotFound) {
      first_path = path;
      first_reason = error.Reason();
    }
  }
  if (!first_path.IsEmpty()) SayFailure(first_path, first_reason);
  return FALSE;
}

void SayUnkeptTicket(int instance, const char* entry, const char* values) {
  std::fputs(entry, stderr);
  SayInIndicatorWindow(instance, CString("Error - A ticket is kept nowhere on disk: ") + values);
}
