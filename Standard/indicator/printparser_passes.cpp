#include "printparser_passes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

bool IsDelimiter(const DevProfileBlock& profile, BYTE b) {
  int n = std::clamp<int>(profile.DelimiterLen, 0, DevProfileBlock::kStringSize);
  return std::memchr(profile.Delimiters, b, static_cast<size_t>(n)) != nullptr;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The part of a line an item takes: all of it (Pos and Len 0), from Pos to its
// end (Len 0) or Len characters from Pos, clipped to the line; trimmed.
void TakeFromLine(const char* line, int line_len, int pos, int len, CString& value) {
  int first = std::max(pos, 0);
  int last = line_len;  // one past
  if (first > line_len) first = line_len;
  if (len < 0) last = first;
  if (len > 0) last = std::min(line_len, first + len);
  while (first < last && IsBlank(line[first])) ++first;
  while (last > first && IsBlank(line[last - 1])) --last;
  value.str().assign(line + first, static_cast<size_t>(last - first));
}

// Tag values are C strings to everyone who receives them: they end at a NUL.
void TakeBytes(const BYTE* from, int count, CString& value) {
  const char* p = reinterpret_cast<const char*>(from);
  value.str().assign(p, strnlen(p, static_cast<size_t>(std::max(count, 0))));
}

int TagLength(const DevProfileBlockItem& item) {
  return std::min<int>(item.TagLen, DevProfileBlockItem::kTagSize);
}

}  // namespace

void PrintCaptureValues::Pointers(const char* (&out)[DevProfileBlock::kItemCount]) const {
  for (int j = 0; j < DevProfileBlock::kItemCount; ++j) {
    out[j] = HasValue[j] ? Values[j].c_str() : nullptr;
  }
}

CString PrintCaptureValues::LogText(const DevProfileBlock& profile) const {
  CString text;
  for (int j = 0; j < DevProfileBlock::kItemCount; ++j) {
    if (!HasValue[j]) continue;
    text += profile.Items[j].Name;
    text += ": ";
    text += Values[j];
    text += ' ';
  }
  return text;
}

void PrintCaptureLinePass(const BYTE* work, int length, const DevProfileBlock& profile,
                          PrintCaptureValues& out) {
  length = std::clamp(length, 0, kPrintWorkSize - 1);
  char line[kPrintWorkSize];
  int line_len = 0;
  int line_number = 0;
  for (int i = 0; i < length; ++i) {
    const BYTE b = work[i];
    if (IsDelimiter(profile, b)) {
      if (line_len > 0) {
        for (int j = 0; j < DevProfileBlock::kItemCount; ++j) {
          const DevProfileBlockItem& item = profile.Items[j];
          if (item.Flag != line_number + 101) continue;
          TakeFromLine(line, line_len, item.Pos, item.Len, out.Values[j]);
          out.HasValue[j] = true;
        }
        ++line_number;
        line_len = 0;
      } else if (profile.CountEmpty) {
        ++line_number;
      }
    } else if (b < 0x80) {
      line[line_len++] = static_cast<char>(b);
    }
    // The start character and the last four bytes (check digits, line end) stay out.
    if (i > 0 && i < length - 5) {
      out.CheckText += static_cast<char>(b);
      out.CheckByte ^= b;
    }
  }
}

void PrintCaptureTagPass(const BYTE* work, int length, const DevProfileBlock& profile,
                         PrintCaptureValues& out) {
  length = std::clamp(length, 0, kPrintWorkSize - 1);
  int p = 0;
  while (p < length) {
    int match = -1;
    for (int j = 0; j < DevProfileBlock::kItemCount && match < 0; ++j) {
      const DevProfileBlockItem& item = profile.Items[j];
      const int tag_len = TagLength(item);
      if (tag_len <= 0 || p + tag_len > kPrintWorkSize) continue;
      if (std::memcmp(work + p, item.Tag, static_cast<size_t>(tag_len)) == 0) match = j;
    }
    if (match < 0) {
      ++p;
      continue;
    }
    const DevProfileBlockItem& item = profile.Items[match];
    if (item.Flag == 0) {
      // Only the bytes that exist before the tag.
      const int first = std::max(p - std::max<int>(item.Len, 0), 0);
      TakeBytes(work + first, p - first, out.Values[match]);
      out.HasValue[match] = true;
      ++p;
    } else if (item.Flag == 5) {
      const int first = p + TagLength(item);
      int q = first;
      while (q < kPrintWorkSize && q - first < kTagTextMax && work[q] != 0x0D) ++q;
      TakeBytes(work + first, q - first, out.Values[match]);
      out.HasValue[match] = true;
      // Just after the carriage return, or one byte after the 80 taken.
      p = q + 1;
    } else {
      ++p;
    }
  }
}

void PrintCaptureReceivedCheck(const DevProfileBlock& profile, PrintCaptureValues& out) {
  out.ReceivedCheck = 0;
  for (int j = 0; j < DevProfileBlock::kItemCount; ++j) {
    if (profile.Items[j].Name != "CHK" || !out.HasValue[j]) continue;
    const char* text = out.Values[j].c_str();
    char* end = nullptr;
    unsigned long v = std::strtoul(text, &end, 16);
    out.ReceivedCheck = end != text ? static_cast<BYTE>(v & 0xFF) : 0;
  }
}
