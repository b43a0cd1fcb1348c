#include <cstdio>

#include "adodb.h"

namespace {

struct KnownResult {
  HRESULT code;
  const char* text;
};

// The result codes this layer raises, with the system's text for each.
constexpr KnownResult kKnownResults[] = {
    {S_OK, "The operation completed successfully."},
    {E_FAIL, "Unspecified error"},
    {E_OUTOFMEMORY, "Ran out of memory"},
    {E_INVALIDARG, "The parameter is incorrect."},
};

// The range of result codes that stand for an IDispatch exception code (WCode).
constexpr std::uint32_t kDispatchFirst = 0x80040200u;
constexpr std::uint32_t kDispatchLast = 0x8004FFFFu;

}  // namespace

CString _com_error::ErrorMessage() const {
  for (const KnownResult& known : kKnownResults) {
    if (known.code == hr_) return known.text;
  }
  auto code = static_cast<std::uint32_t>(hr_);
  char buf[64];
  if (code >= kDispatchFirst && code <= kDispatchLast) {
    std::snprintf(buf, sizeof buf, "IDispatch error #%d", static_cast<int>(code - kDispatchFirst));
  } else {
    std::snprintf(buf, sizeof buf, "Unknown error 0x%0lX", static_cast<unsigned long>(code));
  }
  return buf;
}
