#include "browser.h"

#include <cstring>

#include "platform/window/shellapi.h"

namespace {

constexpr int kRegistryValueSize = 260;

bool IsPlaceholderLetter(char c) {
  return c && std::strchr("1uUfFs", c);
}

// Position of the first placeholder, or -1. With `quoted` only one that stands
// alone between double quotes counts, and the position is that of its quote.
int FindPlaceholder(const std::string& s, bool quoted) {
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] != '%') continue;
    if (s[i + 1] == '%') {  // "%%" is a literal percent sign
      ++i;
      continue;
    }
    if (!IsPlaceholderLetter(s[i + 1])) continue;
    if (!quoted) return static_cast<int>(i);
    if (i > 0 && s[i - 1] == '"' && i + 2 < s.size() && s[i + 2] == '"')
      return static_cast<int>(i - 1);
  }
  return -1;
}

}  // namespace

CString CutAtBrowserPlaceholder(const CString& command) {
  int at = FindPlaceholder(command.str(), true);
  if (at < 0) at = FindPlaceholder(command.str(), false);
  return at < 0 ? command : command.Left(at);
}

LONG QueryRegistryValue(HKEY root, const char* sub_key, CString& out) {
  HKEY key = nullptr;
  LONG rc = RegOpenKeyExA(root, sub_key, 0, KEY_QUERY_VALUE, &key);
  if (rc != ERROR_SUCCESS) return rc;
  char value[kRegistryValueSize] = {};
  LONG size = kRegistryValueSize;
  rc = RegQueryValueA(key, nullptr, value, &size);
  RegCloseKey(key);
  // A value too long for the buffer would be a cut command line: refused
  // rather than started.
  if (rc != ERROR_SUCCESS) return rc;
  out = value;
  return ERROR_SUCCESS;
}

BOOL OpenInBrowser(const char* target, int show) {
  if (ShellExecuteA(nullptr, "open", target, nullptr, nullptr, show) > 32) return TRUE;

  CString page_class;
  if (QueryRegistryValue(HKEY_CLASSES_ROOT, ".htm", page_class) != ERROR_SUCCESS) return FALSE;
  CString command;
  if (QueryRegistryValue(HKEY_CLASSES_ROOT, page_class + "\\shell\\open\\command", command) !=
      ERROR_SUCCESS)
    return FALSE;
  command = CutAtBrowserPlaceholder(command);
  command += " ";
  command += target;
  return WinExec(command, static_cast<UINT>(show)) > 31 ? TRUE : FALSE;
}
