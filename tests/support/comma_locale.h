// This thread's locale switched to one that writes a decimal comma
// (de_DE.UTF-8) while the object lives; the thread's locale before returns.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>

namespace tarvex::test {

class ScopedCommaLocale {
 public:
  ScopedCommaLocale() {
    comma_ = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
    if (comma_) before_ = uselocale(comma_);
  }
  ~ScopedCommaLocale() { Restore(); }
  ScopedCommaLocale(const ScopedCommaLocale&) = delete;
  ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

  // FALSE when the system has no such locale (scripts/setup builds it).
  bool ok() const { return comma_ != nullptr; }
  // TRUE when printf now writes 12.5 as "12,5".
  static bool WritesComma() {
    char probe[16];
    std::snprintf(probe, sizeof probe, "%g", 12.5);
    return std::strcmp(probe, "12,5") == 0;
  }
  // Back to the thread's locale before, ahead of the object's end.
  void Restore() {
    if (!comma_) return;
    uselocale(before_);
    freelocale(comma_);
    comma_ = nullptr;
  }

 private:
  locale_t comma_ = nullptr;
  locale_t before_ = nullptr;
};

}  // namespace tarvex::test
