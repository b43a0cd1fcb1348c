#include "frame.h"

#include "../../resources/string_table.h"
#include "winapp.h"

namespace {

WndHost* window_system = nullptr;

}  // namespace

void SetWindowSystem(WndHost* host) {
  window_system = host;
}
WndHost* GetWindowSystem() {
  return window_system;
}

FrameHost* GetFrameHost(const CWnd* wnd) {
  return wnd ? dynamic_cast<FrameHost*>(wnd->GetHost()) : nullptr;
}

void PostQuitMessage(int code) {
  if (auto* frames = dynamic_cast<FrameHost*>(window_system)) frames->Quit(code);
}

// --- CFrameWnd ---------------------------------------------------------------------

LRESULT CFrameWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      return OnCreate();
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_ENDSESSION:
      OnEndSession(static_cast<BOOL>(wp));
      return 0;
    case WM_DESTROY:
      OnDestroy();
      return 0;
    case WM_TIMER:
      OnTimer(wp);
      return 0;
    default:
      return CWnd::WindowProc(msg, wp, lp);
  }
}

BOOL CFrameWnd::OnCmdMsg(UINT id) {
  if (id == ID_VIEW_STATUS_BAR && status_bar_) {
    status_bar_->ShowWindow(status_bar_->IsWindowVisible() ? SW_HIDE : SW_SHOW);
    return TRUE;
  }
  return FALSE;
}

void CFrameWnd::OnClose() {
  DestroyWindow();
}

void CFrameWnd::PostNcDestroy() {
  if (m_bAutoDelete) delete this;
}

// --- CMDIChildWnd ------------------------------------------------------------------

CDocument* CMDIChildWnd::GetActiveDocument() const {
  return view_ ? view_->GetDocument() : nullptr;
}

void CMDIChildWnd::SetView(CView* view, bool owns_view) {
  view_ = view;
  owns_view_ = owns_view;
  if (view) view->SetParent(this);
}

BOOL CMDIChildWnd::RouteCommand(UINT id) {
  if (view_ && view_->RouteCommand(id)) return TRUE;
  return OnCmdMsg(id);
}

BOOL CMDIChildWnd::RouteCmdUI(CCmdUI* ui) {
  if (view_ && view_->RouteCmdUI(ui)) return TRUE;
  return OnUpdateCmdUI(ui);
}

void CMDIChildWnd::OnClose() {
  // The child's document goes with its only window.
  if (CDocument* doc = GetActiveDocument()) {
    doc->OnCloseDocument();
    return;
  }
  DestroyWindow();
}

void CMDIChildWnd::OnUpdateFrameTitle() {
  CDocument* doc = GetActiveDocument();
  SetWindowText(doc ? doc->GetTitle().c_str() : "");
  if (auto* main = dynamic_cast<CMDIFrameWnd*>(GetParent())) main->OnUpdateFrameTitle();
}

void CMDIChildWnd::PostNcDestroy() {
  CView* view = view_;
  view_ = nullptr;
  if (view) {
    view->SetHost(nullptr);
    view->SetParent(nullptr);
    if (owns_view_) delete view;  // leaves its document
  }
  CFrameWnd::PostNcDestroy();
}

// --- CMDIFrameWnd ------------------------------------------------------------------

BOOL CMDIFrameWnd::LoadFrame(UINT resource_id, DWORD) {
  auto* frames = dynamic_cast<FrameHost*>(GetWindowSystem());
  if (!frames || !PreCreateWindow()) return FALSE;
  base_title_ = LoadStringResource(resource_id);
  SetHost(GetWindowSystem());
  if (!frames->CreateMDIFrame(this, resource_id)) {
    SetHost(nullptr);
    return FALSE;
  }
  OnUpdateFrameTitle();
  return TRUE;
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive() const {
  FrameHost* frames = GetFrameHost(this);
  return frames ? frames->MDIGetActive(this) : nullptr;
}

void CMDIFrameWnd::MDIActivate(CMDIChildWnd* child) {
  if (FrameHost* frames = GetFrameHost(this)) frames->MDIActivate(this, child);
  OnUpdateFrameTitle();
}

BOOL CMDIFrameWnd::RouteCommand(UINT id) {
  if (CMDIChildWnd* child = MDIGetActive(); child && child->RouteCommand(id)) return TRUE;
  if (OnCmdMsg(id)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(id);
}

BOOL CMDIFrameWnd::RouteCmdUI(CCmdUI* ui) {
  if (CMDIChildWnd* child = MDIGetActive(); child && child->RouteCmdUI(ui)) return TRUE;
  if (OnUpdateCmdUI(ui)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app && app->OnUpdateCmdUI(ui);
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT id) {
  switch (id) {
    case ID_WINDOW_TILE_HORZ:
    case ID_WINDOW_CASCADE:
    case ID_WINDOW_ARRANGE:
    case ID_NEXT_PANE:
    case ID_PREV_PANE:
      if (FrameHost* frames = GetFrameHost(this)) frames->MDIArrange(this, id);
      OnUpdateFrameTitle();
      return TRUE;
    default:
      return CFrameWnd::OnCmdMsg(id);
  }
}

void CMDIFrameWnd::OnUpdateFrameTitle() {
  CMDIChildWnd* child = MDIGetActive();
  CDocument* doc = child ? child->GetActiveDocument() : nullptr;
  if (doc) {
    SetWindowText(base_title_ + " - " + doc->GetTitle());
  } else {
    SetWindowText(base_title_);
  }
}

void CMDIFrameWnd::OnClose() {
  // The main window takes the documents and the program with it.
  if (CWinApp* app = AfxGetApp()) {
    app->CloseAllDocuments(FALSE);
    if (app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
  }
  DestroyWindow();
  PostQuitMessage(0);
}

void CMDIFrameWnd::OnEndSession(BOOL ending) {
  if (ending) CMDIFrameWnd::OnClose();
}

// --- CStatusBar --------------------------------------------------------------------

BOOL CStatusBar::Create(CFrameWnd* parent, DWORD, UINT) {
  FrameHost* frames = GetFrameHost(parent);
  if (!frames) return FALSE;
  SetHost(parent->GetHost());
  SetParent(parent);
  if (!frames->CreateStatusBar(parent, this)) {
    SetHost(nullptr);
    return FALSE;
  }
  parent->SetStatusBar(this);
  return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count) {
  FrameHost* frames = GetFrameHost(this);
  if (!frames || !ids || count < 0) return FALSE;
  panes_.clear();
  for (int i = 0; i < count; ++i) {
    panes_.emplace_back(ids[i] == ID_SEPARATOR ? "" : LoadStringResource(ids[i]));
  }
  frames->SetStatusPanes(this, panes_);
  return TRUE;
}

BOOL CStatusBar::SetPaneText(int index, const char* text) {
  FrameHost* frames = GetFrameHost(this);
  if (index < 0 || index >= GetCount()) return FALSE;
  panes_[static_cast<size_t>(index)] = text ? text : "";
  if (frames) frames->SetStatusPanes(this, panes_);
  return TRUE;
}

CString CStatusBar::GetPaneText(int index) const {
  if (index < 0 || index >= GetCount()) return {};
  return panes_[static_cast<size_t>(index)];
}
