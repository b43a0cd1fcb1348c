// The text-file plug-in: one line per print capture appended to the file named
// by the output target; stable and timed weights are only counted.
#include <cstdio>
#include <ctime>

#include "Tarvex_Text/text_line.h"
#include "platform/core/clock.h"
#include "platform/core/file.h"
#include "platform/core/text_append.h"
#include "platform/fs/whole_append.h"
#include "platform/module/plugin_note.h"
#include "platform/shell/folders.h"
#include "plugin_common/error_log.h"
#include "plugin_common/instance_record.h"

namespace {

// The error log, as a fixed path of the system.
CString ErrorLogPath() {
  return CString("C:\\ProgramData\\") + kDataSubfolder + "Text_Err.txt";
}

// A capture line that cannot be written goes whole into the error log, after
// the reason, so its values can be entered again; the log is written in text
// mode, so the line goes without its own CR LF. FALSE when the log cannot be
// written either.
BOOL LogLostLine(const char* stamp, const CString& reason, const char* line, int len) {
  CString entry;
  entry.Format("%s Capture line not written: %s\n%.*s\n", stamp, reason.c_str(), len - 2, line);
  std::fputs(entry, stderr);
  return AppendErrorLog({ErrorLogPath().c_str()}, entry);
}

class CInstanceData : public CInstanceRecord {
 public:
  int Connect(const char* target) override {
    // Nothing is opened or tested until the first capture.
    FilePath = target ? target : "";
    return 0;
  }

  void Release() override {
    File.Close();
    FilePath.Empty();
  }

  int WriteStable(const double*, int) override {
    ++StableRow;
    return 0;
  }

  int WriteTimed(const double*, int) override {
    ++TimedRow;
    return 0;
  }

  int WritePrint(const char** fields, int count) override {
    const CString stamp = LocalTimeText("'%Y-%m-%d %H:%M:%S'", TakenTime());
    char line[kTextLineSize];
    const int len = BuildCaptureLine(line, stamp, fields, count, Settings);
    CFileException error(CFileException::none, 0, FilePath);
    // Written as it is, no translation; held open only for this one line,
    // which goes in whole or not at all.
    if (File.Open(FilePath, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite, &error)) {
      try {
        AppendWhole(File, line, static_cast<UINT>(len));
      } catch (const CFileException& e) {
        error = e;
      }
      File.Close();
    }
    if (error.m_cause == CFileException::none) {
      FailureSaid.Empty();
    } else {
      ReportLost(stamp, error.GetErrorMessage(), line, len);
    }
    ++PrintRow;
    return 0;
  }

  // The target, "" for none.
  CString FilePath;
  CFile File;
  // Why output failed, as last said in the indicator's window; empty while
  // lines are written.
  CString FailureSaid;

 private:
  // Logs the line and says once in the window, for each new reason, that
  // output failed and why.
  void ReportLost(const char* stamp, const CString& reason, const char* line, int len) {
    const BOOL logged = LogLostLine(stamp, reason, line, len);
    if (reason == FailureSaid) return;
    FailureSaid = reason;
    CString text;
    text.Format("Error - Text output failed: %s; %s [%s]", reason.c_str(),
                logged ? "the lost lines are kept in" : "nor can they be kept in",
                MapFixedPath(ErrorLogPath()).c_str());
    SayInIndicatorWindow(Instance, text);
  }
};

}  // namespace

CInstanceRecord* NewInstanceData() {
  return new CInstanceData;
}
