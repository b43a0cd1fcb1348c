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
    const char* found = key != '\0' ? std::strchr(kClientLineKeys, key) : nullptr;
    if (found != nullptr) {
      line += values[found - kClientLineKeys];
      ++p;
    }
  }
  line += "\r\n";
  return line;
}
