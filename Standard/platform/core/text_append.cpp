#include "text_append.h"

#include <string>

CString LocalTimeText(const char* format, std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char buf[64];
  size_t n = std::strftime(buf, sizeof buf, format, &local);
  return CString(buf, static_cast<int>(n));
}

BOOL AppendTextMode(CFile& file, const char* path, UINT flags, const char* text) {
  if (!file.Open(path, flags)) return FALSE;
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') out += '\r';
    out += *p;
  }
  try {
    file.SeekToEnd();
    file.Write(out.data(), static_cast<UINT>(out.size()));
  } catch (const CFileException&) {
    // A log line that cannot be written is lost without a report, like one
    // whose file cannot be opened.
  }
  file.Close();
  return TRUE;
}
