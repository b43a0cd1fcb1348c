// The document windows of our offices, standing in for the spreadsheet's main
// window: found by class, captioned by the document's title, owned by the office process.
#include <algorithm>
#include <com/sun/star/awt/XTopWindow2.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/frame/XTitle.hpp>

#include "../office_windows.h"
#include "calc_objects.h"

using namespace com::sun::star;

class OfficeWindow : public CWnd {
 public:
  OfficeWindow(const std::shared_ptr<CalcSession>& session, uno::Reference<frame::XFrame> frame)
      : session_(session),
        owner_(session.get()),
        pid_(session->process.Pid()),
        frame_(std::move(frame)) {
    Refresh();
  }

  // Asks the office for the window's state; an office that is gone leaves the
  // last known state, a session we ended closes the window.
  void Refresh() {
    if (closed_) return;
    auto session = session_.lock();
    if (!session) {
      Close();
      return;
    }
    if (!session->process.Alive()) return;
    try {
      if (!frame_->getContainerWindow().is()) {
        Close();
        return;
      }
      uno::Reference<frame::XTitle> title(frame_, uno::UNO_QUERY);
      if (title.is()) caption_ = FromOffice(title->getTitle());
    } catch (const uno::Exception&) {
      // The frame was closed (disposed) while its office runs on, or the office
      // died during the call.
      if (session->process.Alive()) Close();
    }
  }

  bool Closed() const { return closed_; }
  DWORD Pid() const { return static_cast<DWORD>(pid_); }
  const CalcSession* Owner() const { return owner_; }

  void Close() {
    closed_ = true;
    frame_.clear();
  }

  CString Caption() const override {
    const_cast<OfficeWindow*>(this)->Refresh();
    return caption_;
  }

  void Show(bool visible) {
    Refresh();
    if (closed_) return;
    try {
      uno::Reference<awt::XWindow> window = frame_->getContainerWindow();
      if (window.is()) window->setVisible(visible);
    } catch (const uno::Exception&) {
      // The frame was closed, or its office died, during the call: there is no
      // window left to show or hide, and the next Refresh records which it was.
    }
  }

  BOOL PostMessage(UINT msg, WPARAM wp, LPARAM lp) override {
    if (msg != WM_SYSCOMMAND) return CWnd::PostMessage(msg, wp, lp);
    Refresh();
    if (closed_) return FALSE;
    try {
      uno::Reference<awt::XTopWindow2> top(frame_->getContainerWindow(), uno::UNO_QUERY);
      if (!top.is()) return TRUE;
      switch (wp & 0xFFF0) {
        case SC_MINIMIZE:
          top->setIsMinimized(true);
          break;
        case SC_MAXIMIZE:
          top->setIsMaximized(true);
          break;
        case SC_RESTORE:
          top->setIsMinimized(false);
          top->setIsMaximized(false);
          break;
        default:
          break;
      }
    } catch (const uno::Exception&) {
      return FALSE;
    }
    return TRUE;
  }

 private:
  std::weak_ptr<CalcSession> session_;
  const CalcSession* owner_;
  pid_t pid_;
  uno::Reference<frame::XFrame> frame_;
  CString caption_;
  bool closed_ = false;
};

namespace {

// How many closed windows are kept known. A handle the plug-ins still hold then
// stays a closed window, told apart from a new one, for this many closes after
// its own; older closed ones are dropped so the table does not grow with every
// workbook a long-running program ever opened.
constexpr size_t kKeptClosedWindows = 16;

// The document windows found, newest last: every open one and the newest closed
// ones. The table is reachable to the end and never torn down at exit, when the
// office bridge may already be gone.
std::vector<std::shared_ptr<OfficeWindow>>& Windows() {
  static auto* windows = new std::vector<std::shared_ptr<OfficeWindow>>();
  return *windows;
}

// Drops the oldest closed windows beyond those kept.
void DropOldClosedWindows() {
  auto& windows = Windows();
  size_t closed =
      std::count_if(windows.begin(), windows.end(), [](const auto& w) { return w->Closed(); });
  for (auto it = windows.begin(); it != windows.end() && closed > kKeptClosedWindows;) {
    if ((*it)->Closed()) {
      it = windows.erase(it);
      --closed;
    } else {
      ++it;
    }
  }
}

OfficeWindow* Known(HWND wnd) {
  for (auto& w : Windows()) {
    if (w.get() == wnd) return w.get();
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<OfficeWindow> RegisterOfficeWindow(const std::shared_ptr<CalcSession>& session,
                                                   const uno::Reference<frame::XFrame>& frame) {
  if (!frame.is()) return nullptr;
  DropOldClosedWindows();
  Windows().push_back(std::make_shared<OfficeWindow>(session, frame));
  return Windows().back();
}

bool OfficeWindowOpen(const std::shared_ptr<OfficeWindow>& window) {
  if (!window) return false;
  window->Refresh();
  return !window->Closed();
}

void ShowOfficeWindow(const std::shared_ptr<OfficeWindow>& window, bool visible) {
  if (window) window->Show(visible);
}

void CloseOfficeWindow(const std::shared_ptr<OfficeWindow>& window) {
  if (window) window->Close();
}

void ForgetOfficeWindows(const CalcSession* session) {
  for (auto& w : Windows()) {
    if (w->Owner() == session) w->Close();
  }
}

size_t KnownOfficeWindows() {
  return Windows().size();
}

HWND FindWindowA(const char* class_name, const char* title) {
  if (!class_name || std::string_view(class_name) != kSpreadsheetWindowClass) return nullptr;
  auto& windows = Windows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    OfficeWindow* w = it->get();
    w->Refresh();
    if (w->Closed()) continue;
    if (title) {
      CString caption;
      w->GetWindowText(caption);
      if (caption != title) continue;
    }
    return w;
  }
  return nullptr;
}

BOOL IsWindow(HWND wnd) {
  OfficeWindow* w = Known(wnd);
  if (!w) return FALSE;
  w->Refresh();
  return w->Closed() ? FALSE : TRUE;
}

DWORD GetWindowThreadProcessId(HWND wnd, DWORD* process_id) {
  OfficeWindow* w = Known(wnd);
  if (process_id) *process_id = w ? w->Pid() : 0;
  // The office's windows belong to its main thread, whose id is the process id.
  return w ? w->Pid() : 0;
}

BOOL PostMessageA(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (!wnd) return FALSE;
  return wnd->PostMessage(msg, wp, lp);
}
