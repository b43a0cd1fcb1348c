#include "logger.h"

#include <ctime>

#include "logfiles.h"

CLogger* theLogger = nullptr;

CLogger::CLogger(const char* path) : Path(path) {}

void CLogger::Write(const char* text) {
  // Without modeCreate: the log is on only while "log.txt" exists.
  CString line = LocalTimeText("%m-%d-%Y %H:%M:%S ", std::time(nullptr)) + text + "\n";
  AppendTextMode(File, Path, CFile::modeWrite | CFile::modeNoTruncate, line);
}

void LogMessage(const char* text) {
  if (theLogger) theLogger->Write(text);
}
