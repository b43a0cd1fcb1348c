#include "oledisp.h"

namespace {

CString OleText(SCODE sc) {
  CString text;
  text.Format("automation call failed with status %08lx", static_cast<unsigned long>(sc));
  return text;
}

}  // namespace

COleException::COleException(SCODE sc) : std::runtime_error(OleText(sc).str()), m_sc(sc) {}

COleDispatchException::COleDispatchException(const char* description, WORD code, SCODE sc,
                                             const char* source)
    : std::runtime_error(description ? description : ""),
      m_wCode(code),
      m_scError(sc),
      m_strDescription(description),
      m_strSource(source) {}

VARIANT COleDispatchDriver::ToArgument(const char* text) {
  VARIANT out;
  out.vt = VT_BSTR;
  out.bstrVal = text;
  return out;
}

VARIANT COleDispatchDriver::ToArgument(double v) {
  VARIANT out;
  out.vt = VT_R8;
  out.dblVal = v;
  return out;
}

BOOL COleDispatchDriver::CreateDispatch(const char* prog_id, COleException* error) {
  ReleaseDispatch();
  LPDISPATCH dispatch = nullptr;
  HRESULT hr = CoCreateInstanceByName(prog_id, &dispatch);
  if (FAILED(hr)) {
    if (error) error->m_sc = hr;
    return FALSE;
  }
  AttachDispatch(dispatch, TRUE);
  return TRUE;
}

void COleDispatchDriver::AttachDispatch(LPDISPATCH dispatch, BOOL auto_release) {
  ReleaseDispatch();
  m_lpDispatch = dispatch;
  m_bAutoRelease = auto_release;
}

LPDISPATCH COleDispatchDriver::DetachDispatch() {
  LPDISPATCH d = m_lpDispatch;
  m_lpDispatch = nullptr;
  return d;
}

void COleDispatchDriver::ReleaseDispatch() {
  if (m_lpDispatch && m_bAutoRelease) m_lpDispatch->Release();
  m_lpDispatch = nullptr;
}

void COleDispatchDriver::InvokeHelperV(DISPID id, WORD flags, VARTYPE vt_ret, void* ret,
                                       const BYTE* param_info, std::vector<VARIANT>& params) {
  if (vt_ret == VT_DISPATCH && ret) *static_cast<LPDISPATCH*>(ret) = nullptr;
  if (m_lpDispatch == nullptr) return;
  // Each argument takes the type its code names; a missing optional argument
  // (VT_ERROR) is passed on as it is.
  const BYTE* code = param_info;
  for (VARIANT& p : params) {
    VARTYPE want = code && *code ? *code++ : VT_VARIANT;
    if (want == VT_VARIANT || p.vt == VT_ERROR) continue;
    HRESULT hr = VariantChangeType(&p, &p, 0, want);
    if (FAILED(hr)) throw COleException(hr);
  }
  VARIANT result;
  EXCEPINFO excep;
  HRESULT hr = m_lpDispatch->Invoke(id, flags, params, &result, &excep);
  if (hr == DISP_E_EXCEPTION) {
    throw COleDispatchException(excep.bstrDescription, excep.wCode,
                                excep.scode ? excep.scode : DISP_E_EXCEPTION, excep.bstrSource);
  }
  if (FAILED(hr)) throw COleException(hr);
  if (vt_ret == VT_EMPTY || ret == nullptr) return;
  if (vt_ret == VT_VARIANT) {
    *static_cast<VARIANT*>(ret) = result;
    return;
  }
  if (vt_ret == VT_DISPATCH) {
    if (result.vt != VT_DISPATCH) throw COleException(DISP_E_TYPEMISMATCH);
    LPDISPATCH d = result.pdispVal;
    if (d) d->AddRef();
    *static_cast<LPDISPATCH*>(ret) = d;
    return;
  }
  hr = VariantChangeType(&result, &result, 0, vt_ret);
  if (FAILED(hr)) throw COleException(hr);
  switch (vt_ret) {
    case VT_I2:
      *static_cast<SHORT*>(ret) = result.iVal;
      break;
    case VT_I4:
      *static_cast<LONG*>(ret) = result.lVal;
      break;
    case VT_R8:
    case VT_DATE:
      *static_cast<double*>(ret) = result.dblVal;
      break;
    case VT_BOOL:
      *static_cast<BOOL*>(ret) = result.boolVal ? TRUE : FALSE;
      break;
    case VT_BSTR:
      *static_cast<CString*>(ret) = result.bstrVal;
      break;
    default:
      throw COleException(DISP_E_TYPEMISMATCH);
  }
}
