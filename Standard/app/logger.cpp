#include "logger.h"

#include <cstdio>
#include <ctime>

#include "../indicator/tessmarkdoc.h"
#include "doclist.h"
#include "logfiles.h"
#include "tessmarkview.h"

CLogger* theLogger = nullptr;

CLogger::CLogger(const char* path) : Path(path) {}

namespace {

void SayInFirstIndicatorWindow(const char* line) {
  for (DocListNode* node = DocListHead; node; node = node->Next) {
    if (auto* view = static_cast<CTessmarkView*>(node->Doc->GetFirstView())) {
      view->LogCtrl.AddLine(line, 1);
      return;
    }
  }
  std::fputs(line, stderr);
}

}  // namespace

void CLogger::Write(const char* text) {
  // Without modeCreate: the log is on only while "log.txt" exists.
  CString line = LocalTimeText("%m-%d-%Y %H:%M:%S ", std::time(nullptr)) + text + "\n";
  const CString notice =
      AppendLogLine(File, Path, CFile::modeWrite | CFile::modeNoTruncate, line, "log", FailureSaid);
  if (!notice.IsEmpty()) SayInFirstIndicatorWindow(notice);
}

void LogMessage(const char* text) {
  if (theLogger) theLogger->Write(text);
}
