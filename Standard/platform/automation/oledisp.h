// The dispatch driver the plug-ins call automation servers through, and the two
// exceptions its calls raise.
#pragma once

#include <stdexcept>
#include <type_traits>
#include <vector>

#include "dispatch.h"

// Raised when a call fails on the automation layer itself (no such member, wrong
// arguments, the server's process gone). Standard-derived so that a handler in
// another module recognises it.
class COleException : public std::runtime_error {
 public:
  // what() says in words what the status means, followed by `why` when given.
  explicit COleException(SCODE sc, const char* why = nullptr);
  SCODE m_sc;
  // Why the call failed, as far as the server said; else empty.
  CString m_strWhy;
};

// What a status of an automation call means, in words, with its number.
CString OleStatusText(SCODE sc);

// Raised when the server reports an error of its own.
class COleDispatchException : public std::runtime_error {
 public:
  COleDispatchException(const char* description, WORD code, SCODE sc, const char* source = "");
  WORD m_wCode;
  SCODE m_scError;
  CString m_strDescription;
  CString m_strSource;
};

// Parameter type codes, concatenated into a string that lists a member's arguments.
#define VTS_NONE ""
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_R8 "\x05"
#define VTS_DATE "\x07"
#define VTS_BSTR "\x08"
#define VTS_BOOL "\x0B"
#define VTS_VARIANT "\x0C"

class COleDispatchDriver {
 public:
  COleDispatchDriver() = default;
  explicit COleDispatchDriver(LPDISPATCH dispatch, BOOL auto_release = TRUE)
      : m_lpDispatch(dispatch), m_bAutoRelease(auto_release) {}
  ~COleDispatchDriver() { ReleaseDispatch(); }
  COleDispatchDriver(const COleDispatchDriver&) = delete;
  COleDispatchDriver& operator=(const COleDispatchDriver&) = delete;

  // Starts a new server of the registered name and holds its object. FALSE when
  // the name is unknown or the server cannot start; *error then holds the status
  // and, in its what(), why.
  BOOL CreateDispatch(const char* prog_id, COleException* error = nullptr);
  void AttachDispatch(LPDISPATCH dispatch, BOOL auto_release = TRUE);
  // Gives up the object without releasing it.
  LPDISPATCH DetachDispatch();
  void ReleaseDispatch();

  // Calls member `id` with `args`, each converted to the type its code in
  // `param_info` names (VTS_*). The result, when vt_ret is not VT_EMPTY, goes to
  // *ret: LPDISPATCH* for VT_DISPATCH (the caller owns the reference), VARIANT*
  // for VT_VARIANT, or the plain type. A driver without an object does nothing,
  // and an object result is then NULL. Failures raise COleException or
  // COleDispatchException.
  template <class... Args>
  void InvokeHelper(DISPID id, WORD flags, VARTYPE vt_ret, void* ret, const BYTE* param_info,
                    const Args&... args) {
    std::vector<VARIANT> params;
    params.reserve(sizeof...(Args));
    (params.push_back(ToArgument(args)), ...);
    InvokeHelperV(id, flags, vt_ret, ret, param_info, params);
  }
  template <class... Args>
  void InvokeHelper(DISPID id, WORD flags, VARTYPE vt_ret, void* ret, const char* param_info,
                    const Args&... args) {
    InvokeHelper(id, flags, vt_ret, ret, reinterpret_cast<const BYTE*>(param_info), args...);
  }
  void InvokeHelperV(DISPID id, WORD flags, VARTYPE vt_ret, void* ret, const BYTE* param_info,
                     std::vector<VARIANT>& params);

  LPDISPATCH m_lpDispatch = nullptr;
  BOOL m_bAutoRelease = TRUE;

 private:
  static VARIANT ToArgument(const VARIANT& v) { return v; }
  static VARIANT ToArgument(const VARIANT* v) { return v ? *v : VARIANT(); }
  static VARIANT ToArgument(const char* text);
  static VARIANT ToArgument(const CString& text) { return ToArgument(text.c_str()); }
  static VARIANT ToArgument(double v);
  template <class T, class = std::enable_if_t<std::is_integral_v<T>>>
  static VARIANT ToArgument(T v) {
    VARIANT out;
    out.vt = VT_I4;
    out.lVal = static_cast<LONG>(v);
    return out;
  }
};

// Creates the object registered under `prog_id`; CO_E_CLASSSTRING for an unknown
// name. A server that cannot start says why in *why.
HRESULT CoCreateInstanceByName(const char* prog_id, LPDISPATCH* out, CString* why);
