#include <cstdio>

#include "../core/system_error.h"
#include "adodb.h"

namespace {

// The range of result codes that stand for an IDispatch exception code (WCode).
constexpr std::uint32_t kDispatchFirst = 0x80040200u;
constexpr std::uint32_t kDispatchLast = 0x8004FFFFu;

}  // namespace

CString _com_error::ErrorMessage() const {
  CString text = ResultCodeText(hr_);
  if (!text.IsEmpty()) return text;
  auto code = static_cast<std::uint32_t>(hr_);
  char buf[64];
  if (code >= kDispatchFirst && code <= kDispatchLast) {
    std::snprintf(buf, sizeof buf, "IDispatch error #%d", static_cast<int>(code - kDispatchFirst));
  } else {
    std::snprintf(buf, sizeof buf, "Unknown error 0x%0lX", static_cast<unsigned long>(code));
  }
  return buf;
}
