#include "oledisp.h"

#include "../core/system_error.h"

CString OleStatusText(SCODE sc) {
  const char* words = nullptr;
  switch (sc) {
    case RPC_E_SERVER_UNAVAILABLE:
      words = "the spreadsheet application has ended";
      break;
    case CO_E_SERVER_EXEC_FAILURE:
      words = "the spreadsheet application cannot start";
      break;
    case CO_E_CLASSSTRING:
      words = "no automation server is known by that name";
      break;
    case DISP_E_MEMBERNOTFOUND:
      words = "the object has no such member";
      break;
    case DISP_E_PARAMNOTFOUND:
      words = "an argument is missing";
      break;
    case DISP_E_TYPEMISMATCH:
      words = "a value is not of the type the member takes";
      break;
    case DISP_E_BADPARAMCOUNT:
      words = "the member takes another number of arguments";
      break;
    case DISP_E_EXCEPTION:
      words = "the application raised an error";
      break;
    default:
      break;
  }
  // Any other status in the system's own words, where it has some.
  const CString system = words ? CString() : ResultCodeText(sc);
  if (!words) words = system.IsEmpty() ? "an automation call failed" : system.c_str();
  CString text;
  text.Format("%s (status %08X)", words, static_cast<unsigned>(static_cast<std::uint32_t>(sc)));
  return text;
}

namespace {

CString OleText(SCODE sc, const char* why) {
  CString text = OleStatusText(sc);
  if (why && *why) text += CString(": ") + why;
  return text;
}

}  // namespace

COleException::COleException(SCODE sc, const char* why)
    : std::runtime_error(OleText(sc, why).str()), m_sc(sc), m_strWhy(why ? why : "") {}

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
  CString why;
  HRESULT hr = CoCreateInstanceByName(prog_id, &dispatch, &why);
  if (FAILED(hr)) {
    if (error) *error = COleException(hr, why);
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
