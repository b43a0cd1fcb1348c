#include "controlstring.h"

#include "app/tessmark_app.h"
#include "platform/core/messagebox.h"

namespace {

constexpr UINT kIdsInvalidControlCode = 61224;
constexpr UINT kIdsInvalidHexCode = 61225;

bool IsUpperHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

BYTE HexValue(char c) {
  return static_cast<BYTE>(c <= '9' ? c - '0' : c - 'A' + 10);
}

// A bad escape switches communications off for the rest of the run, so that no
// indicator talks with a profile that says something other than what was meant.
void ReportBadCode(UINT string_id) {
  AfxMessageBox(string_id, MB_OK | MB_ICONEXCLAMATION);
  CTessmarkApp::CommDisabled = 1;
}

// Walks the text once and hands each decoded byte to `put`, in order.
template <typename Put>
void DecodeEach(const CString& text, Put put) {
  const int len = text.GetLength();
  int i = 0;
  while (i < len) {
    const char c = text[i];
    const char next = i + 1 < len ? text[i + 1] : '\0';
    const bool has_next = i + 1 < len;
    if (c == '^') {
      if (has_next && next == '^')
        put(BYTE{0x5E});
      else if (has_next && next >= 'A' && next <= 'Z')
        put(static_cast<BYTE>(next - 0x40));
      else
        ReportBadCode(kIdsInvalidControlCode);
      i += 2;
    } else if (c == '%') {
      if (has_next && next == '%') {
        put(BYTE{0x25});
        i += 2;
        continue;
      }
      if (has_next && i + 2 < len && IsUpperHexDigit(next) && IsUpperHexDigit(text[i + 2]))
        put(static_cast<BYTE>(HexValue(next) << 4 | HexValue(text[i + 2])));
      else
        ReportBadCode(kIdsInvalidHexCode);
      i += 3;
    } else {
      put(static_cast<BYTE>(c));
      i += 1;
    }
  }
}

}  // namespace

BYTE DecodeControlString(const CString& text, BYTE* out) {
  BYTE n = 0;  // 8 bits wide: the 257th byte lands on the first again
  DecodeEach(text, [&](BYTE b) { out[n++] = b; });
  return n;
}

int DecodeControlStringInto(const CString& text, BYTE* out, std::size_t capacity) {
  std::size_t n = 0;
  DecodeEach(text, [&](BYTE b) {
    if (n < capacity) out[n++] = b;
  });
  return static_cast<int>(n);
}
