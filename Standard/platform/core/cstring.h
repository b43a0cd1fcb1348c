// An 8-bit character string with the operations the system's code uses.
// Bytes are kept as they are: no encoding is assumed or converted.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "wintypes.h"

class CString {
 public:
  CString() = default;
  CString(const char* s) : s_(s ? s : "") {}  // NOLINT: implicit like the original
  CString(const char* s, int len) : s_(s, len > 0 ? static_cast<size_t>(len) : 0) {}
  CString(char c, int count = 1) : s_(count > 0 ? static_cast<size_t>(count) : 0, c) {}
  CString(std::string s) : s_(std::move(s)) {}  // NOLINT
  CString(std::string_view s) : s_(s) {}        // NOLINT

  int GetLength() const { return static_cast<int>(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  const char* c_str() const { return s_.c_str(); }
  operator const char*() const { return s_.c_str(); }  // NOLINT: LPCTSTR conversion
  const std::string& str() const { return s_; }
  std::string& str() { return s_; }

  char GetAt(int i) const { return s_.at(static_cast<size_t>(i)); }
  char operator[](int i) const { return GetAt(i); }

  CString& operator=(const char* s) {
    s_ = s ? s : "";
    return *this;
  }
  CString& operator+=(const CString& o) {
    s_ += o.s_;
    return *this;
  }
  CString& operator+=(const char* o) {
    s_ += o ? o : "";
    return *this;
  }
  CString& operator+=(char c) {
    s_ += c;
    return *this;
  }
  friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
  friend CString operator+(const CString& a, const char* b) { return CString(a.s_ + (b ? b : "")); }
  friend CString operator+(const char* a, const CString& b) {
    return CString(std::string(a ? a : "") + b.s_);
  }
  friend CString operator+(const CString& a, char c) { return CString(a.s_ + c); }
  friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
  friend bool operator==(const CString& a, const char* b) { return a.s_ == (b ? b : ""); }
  friend bool operator!=(const CString& a, const CString& b) { return a.s_ != b.s_; }
  friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
  friend bool operator<(const CString& a, const CString& b) { return a.s_ < b.s_; }

  int Compare(const char* o) const;
  int CompareNoCase(const char* o) const;
  int Find(char c, int start = 0) const;
  int Find(const char* sub, int start = 0) const;
  int ReverseFind(char c) const;
  CString Left(int n) const;
  CString Mid(int first) const;
  CString Mid(int first, int n) const;
  CString Right(int n) const;
  CString& MakeUpper();
  CString& MakeLower();
  CString& TrimLeft();
  CString& TrimRight();
  CString& Trim();
  int Replace(char from, char to);
  int Replace(const char* from, const char* to);

  void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* fmt, va_list args);
  void AppendFormat(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

 private:
  std::string s_;
};
