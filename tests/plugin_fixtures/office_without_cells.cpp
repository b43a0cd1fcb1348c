// An office module for tests whose worksheet answers every Range with no object
// and without an error, as no office the program starts does: the plug-in then
// has a workbook but no cell to write to. Every other member answers with an
// object of the same kind (Workbooks, Open, Add, Sheets, Item) or with nothing
// (Visible, Save, Close, Quit). Its one document window belongs to the process
// that loaded it, so the plug-in's liveness test finds it running.
#include <unistd.h>

#include "platform/automation/office_module.h"
#include "platform/automation/spreadsheet_members.h"

namespace {

class AnyObject : public IDispatch {
 public:
  HRESULT Invoke(DISPID id, WORD flags, const std::vector<VARIANT>& args, VARIANT* result,
                 EXCEPINFO* excep) override {
    (void)flags, (void)args, (void)excep;
    switch (id) {
      case xl::Range:
        result->vt = VT_DISPATCH;
        result->pdispVal = nullptr;
        return S_OK;
      case xl::Workbooks:
      case xl::Open:
      case xl::Add:
      case xl::Sheets:
      case xl::Item:
        // The value holds the one reference of the new object.
        result->vt = VT_DISPATCH;
        result->pdispVal = new AnyObject;
        return S_OK;
      default:
        result->vt = VT_EMPTY;
        return S_OK;
    }
  }
};

class DocumentWindow : public CWnd {
 public:
  CString Caption() const override { return "book.xlsx"; }
};

HWND Window() {
  static DocumentWindow* const window = new DocumentWindow;
  return window;
}

HRESULT CreateApplication(LPDISPATCH* out, CString* why) {
  (void)why;
  *out = new AnyObject;
  return S_OK;
}

HWND FindDocumentWindow(const char* class_name, const char* title) {
  (void)class_name, (void)title;
  return Window();
}

BOOL IsDocumentWindow(HWND wnd) {
  return wnd == Window() ? TRUE : FALSE;
}

DWORD WindowProcess(HWND wnd, DWORD* process_id) {
  const bool ours = wnd == Window();
  if (process_id) *process_id = ours ? static_cast<DWORD>(getpid()) : 0;
  return ours ? static_cast<DWORD>(gettid()) : 0;
}

BOOL PostToWindow(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  (void)msg, (void)wp, (void)lp;
  return wnd == Window() ? TRUE : FALSE;
}

size_t KnownWindows() {
  return 1;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const OfficeModule* TarvexOfficeModule() {
  static const OfficeModule table{&CreateApplication, &FindDocumentWindow, &IsDocumentWindow,
                                  &WindowProcess,     &PostToWindow,       &KnownWindows};
  return &table;
}
