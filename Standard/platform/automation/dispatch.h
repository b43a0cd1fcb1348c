// The late-bound object interface every automation object offers: members are
// reached by number, with their arguments as tagged values.
#pragma once

#include <atomic>
#include <vector>

#include "variant.h"

constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;

// What a server tells about the error it raised (DISP_E_EXCEPTION).
struct EXCEPINFO {
  WORD wCode = 0;  // the server's own error number; 0 when scode says it
  CString bstrSource;
  CString bstrDescription;
  SCODE scode = 0;
};

class IDispatch {
 public:
  void AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
  void Release() {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

  // Calls member `id`. `args` are in the member's order; a property put passes the
  // new value last. On DISP_E_EXCEPTION `excep` says what the server raised.
  virtual HRESULT Invoke(DISPID id, WORD flags, const std::vector<VARIANT>& args, VARIANT* result,
                         EXCEPINFO* excep) = 0;

 protected:
  IDispatch() = default;
  virtual ~IDispatch() = default;

 private:
  std::atomic<int> refs_{1};
};

using LPDISPATCH = IDispatch*;
