// Application: Visible, Workbooks, Quit. Each object has its
// own office; when that office has gone, the next call starts a new one.
#include <com/sun/star/util/XCloseable.hpp>
#include <cstdio>
#include <cstdlib>

#include "../office_module.h"
#include "../spreadsheet_members.h"
#include "calc_objects.h"

using namespace com::sun::star;

namespace {

bool DisplayPresent() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

class CalcApplication : public IDispatch {
 public:
  // Starts the office; an empty session on failure, with the reason in *why.
  bool Start(CString* why) {
    auto session = std::make_shared<CalcSession>();
    session->with_display = DisplayPresent();
    session->visible = visible_;
    CString reason;
    if (!session->process.Start(session->with_display, &reason)) {
      *why = kOfficeCannotStart + reason;
      return false;
    }
    session_ = std::move(session);
    return true;
  }

  HRESULT Invoke(DISPID id, WORD flags, const std::vector<VARIANT>& args, VARIANT* result,
                 EXCEPINFO* excep) override {
    switch (id) {
      case xl::Visible:
        if (flags & DISPATCH_PROPERTYPUT) {
          if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
          VARIANT v;
          if (FAILED(VariantChangeType(&v, &args[0], 0, VT_BOOL))) return DISP_E_TYPEMISMATCH;
          visible_ = v.boolVal != 0;
          if (!EnsureOffice()) return RPC_E_SERVER_UNAVAILABLE;
          session_->visible = visible_;
          for (auto& doc : session_->documents) ShowOfficeWindow(doc->window, visible_);
          return S_OK;
        }
        // Shown is what the user can see: without a display nothing is.
        result->vt = VT_BOOL;
        result->boolVal =
            visible_ && session_ && session_->with_display ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
      case xl::Workbooks:
        if (!EnsureOffice()) return RPC_E_SERVER_UNAVAILABLE;
        *result = DispatchValue(NewWorkbooks(session_));
        return S_OK;
      case xl::Quit:
        if (session_) {
          CalcSession* session = session_.get();
          HRESULT hr = CalcCall(session, excep, [&] {
            for (auto& doc : session->documents) {
              uno::Reference<util::XCloseable> closeable(doc->model, uno::UNO_QUERY);
              if (closeable.is()) closeable->close(true);
            }
            return S_OK;
          });
          (void)hr;  // the office ends either way
          session_.reset();
        }
        return S_OK;
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  // The office this object serves through: its own, or a new one when its own has gone.
  bool EnsureOffice() {
    if (session_ && session_->process.Alive()) return true;
    session_.reset();
    CString why;
    if (Start(&why)) return true;
    std::fprintf(stderr, "Tarvex: %s\n", why.c_str());
    return false;
  }

  bool visible_ = false;
  std::shared_ptr<CalcSession> session_;
};

}  // namespace

CalcSession::~CalcSession() {
  ForgetOfficeWindows(this);
  // Documents are closed before the office is asked to end: an office ending
  // with documents open leaves their lock files behind.
  for (auto& doc : documents) {
    try {
      uno::Reference<util::XCloseable> closeable(doc->model, uno::UNO_QUERY);
      if (closeable.is() && process.Alive()) closeable->close(true);
    } catch (const uno::Exception&) {
      // Closing what a dying office holds fails; the office is ended below.
    }
    doc->model.clear();
  }
  process.Stop();
}

HRESULT RaiseCalcError(EXCEPINFO* excep, const CString& description) {
  if (excep) {
    excep->wCode = 1004;
    excep->scode = 0;
    excep->bstrSource = "Tarvex spreadsheet";
    excep->bstrDescription = description;
  }
  return DISP_E_EXCEPTION;
}

VARIANT DispatchValue(LPDISPATCH d) {
  VARIANT v;
  v.vt = VT_DISPATCH;
  v.pdispVal = d;  // the value takes the new object's only reference
  return v;
}

HRESULT CreateCalcApplication(LPDISPATCH* out, CString* why) {
  *out = nullptr;
  auto* app = new CalcApplication();
  if (!app->Start(why)) {
    app->Release();
    return CO_E_SERVER_EXEC_FAILURE;
  }
  *out = app;
  return S_OK;
}
