#include "indicator/client_line.h"

#include <cstring>

CString ExpandClientLine(const char* tmpl, const CString* values) {
  CString line = "  ";
  for (const char* p = tmpl ? tmpl : ""; *p != '\0'; ++p) {
    if (*p != '%') {
      line += *p;
      continue;
    }
    const char key = p[1];
    const char* found = key != '\0' ? std::strchr(ClientLineKeys, key) : nullptr;
    if (found != nullptr) {
      line += values[found - ClientLineKeys];
      ++p;
    }
  }
  line += "\r\n";
  return line;
}
