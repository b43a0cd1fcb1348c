#include "text_append.h"

#include <string>

#include "../fs/whole_append.h"

CString LocalTimeText(const char* format, std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char buf[64];
  size_t n = std::strftime(buf, sizeof buf, format, &local);
  return CString(buf, static_cast<int>(n));
}

AppendResult AppendTextMode(CFile& file, const char* path, UINT flags, const char* text,
                            CFileException* error) {
  if (!file.Open(path, flags, error)) return AppendResult::NotOpened;
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') out += '\r';
    out += *p;
  }
  AppendResult result = AppendResult::Written;
  try {
    AppendWhole(file, out.data(), static_cast<UINT>(out.size()));
  } catch (const CFileException& e) {
    if (error) *error = e;
    result = AppendResult::NotWritten;
  }
  file.Close();
  return result;
}

CString AppendLogLine(CFile& file, const char* path, UINT flags, const char* text, const char* what,
                      CString& said) {
  CFileException error(CFileException::none, 0, path);
  const AppendResult result = AppendTextMode(file, path, flags, text, &error);
  if (result == AppendResult::Written ||
      (result == AppendResult::NotOpened && error.m_cause == CFileException::fileNotFound)) {
    said.Empty();
    return CString();
  }
  return NewFailureNotice(what, path, error.Reason(), said);
}

CString NewFailureNotice(const char* what, const char* path, const CString& reason, CString& said) {
  if (reason == said) return CString();
  said = reason;
  CString notice;
  notice.Format("Error - Cannot write the %s [%s] %s\r\n", what, path, reason.c_str());
  return notice;
}
