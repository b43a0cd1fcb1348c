// Log texts of the server, handed to the notification window.
#include <cstdarg>
#include <cstdio>

#include "../platform/window/wnd.h"
#include "../resources/string_table.h"
#include "server_state.h"

namespace {
constexpr int kMaxErrorText = 256;  // at most 255 characters and the NUL
}  // namespace

void ServerLog(CWnd*, const char* format, ...) {
  char text[kMaxPath];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (NotifyWnd) NotifyWnd->SendMessage(NotifyMsg, NOTIFY_LOG, reinterpret_cast<LPARAM>(text));
}

void ServerLogError(CWnd* window, const char* text, int error_code) {
  char error_text[kMaxErrorText];
  std::snprintf(error_text, sizeof error_text, "%s",
                LoadStringResource(static_cast<unsigned>(error_code)));
  ServerLog(window, "%s : %s", text, error_text);
}
