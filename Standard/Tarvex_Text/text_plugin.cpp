// The text-file plug-in: one line per print capture appended to the file named
// by the output target; stable and timed weights are only counted.
#include <cstdio>
#include <ctime>

#include "Tarvex_Text/text_line.h"
#include "platform/core/file.h"
#include "platform/core/text_append.h"
#include "plugin_common/error_log.h"
#include "plugin_common/instance_record.h"

namespace {

// A capture line that cannot be written is reported here and on standard error,
// so the user learns which file and why instead of finding lines missing.
void ReportLost(const char* stamp, const CFileException& error) {
  CString entry;
  entry.Format("%s Capture line not written: %s\n", stamp, error.GetErrorMessage().c_str());
  AppendErrorLog({"C:\\ProgramData\\Halvorik Scale Mfg\\Tarvex_2_30\\Text_Err.txt"}, entry);
  std::fputs(entry, stderr);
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
    const CString stamp = LocalTimeText("'%Y-%m-%d %H:%M:%S'", std::time(nullptr));
    char line[kTextLineSize];
    const int len = BuildCaptureLine(line, stamp, fields, count, Settings);
    CFileException error(CFileException::none, 0, FilePath);
    // Written as it is, no translation; held open only for this one line.
    if (File.Open(FilePath, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite, &error)) {
      try {
        File.SeekToEnd();
        File.Write(line, static_cast<UINT>(len));
      } catch (const CFileException& e) {
        error = e;
      }
      File.Close();
    }
    if (error.m_cause != CFileException::none) ReportLost(stamp, error);
    ++PrintRow;
    return 0;
  }

  // The target, "" for none.
  CString FilePath;
  CFile File;
};

}  // namespace

CInstanceRecord* NewInstanceData() {
  return new CInstanceData;
}
