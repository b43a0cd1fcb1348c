#include "Tarvex_Text/text_line.h"

#include <algorithm>
#include <cstring>

namespace {

// Appends as much of `text` as fits before the closing CR LF.
void Append(char (&line)[kTextLineSize], int& len, const char* text) {
  const int room = kTextLineMax - 2 - len;
  const int n = static_cast<int>(strnlen(text, static_cast<size_t>(std::max(room, 0))));
  std::memcpy(line + len, text, static_cast<size_t>(n));
  len += n;
}

}  // namespace

int BuildCaptureLine(char (&line)[kTextLineSize], const char* stamp, const char* const* fields,
                     int count, const CCaptureSettings& settings) {
  int len = 0;
  Append(line, len, stamp);
  const int items = fields ? std::min(count, CCaptureSettings::kItemCount) : 0;
  for (int i = 0; i < items; ++i) {
    const char* value = fields[i];
    // The column text only switches the item on; its value goes unquoted and
    // unchanged, and a missing one leaves no empty field.
    if (value == nullptr || *value == '\0' || settings.ItemColumns[i].IsEmpty()) continue;
    Append(line, len, ",");
    Append(line, len, value);
  }
  line[len++] = '\r';
  line[len++] = '\n';
  line[len] = '\0';
  return len;
}
