/*
 * Implements the host-backed window calls and the links between documents and views. Each CWnd
 * call forwards to its WndHost and reports failure when there is none. SendMessage bypasses the
 * host and calls WindowProc directly, which turns WM_COMMAND into RouteCommand. AddView and
 * RemoveView update both the document and the view, and each destructor unlinks the other side, so
 * neither keeps a pointer to a deleted object.
 */
#include "wnd.h"

#include <algorithm>

#include "doctemplate.h"
#include "frame.h"

CWnd::~CWnd() {
  if (host_) host_->WindowGone(this);
}

BOOL CWnd::PostMessage(UINT msg, WPARAM wp, LPARAM lp) {
  return host_ && host_->Post(this, msg, wp, lp) ? TRUE : FALSE;
}

LRESULT CWnd::SendMessage(UINT msg, WPARAM wp, LPARAM lp) {
  return WindowProc(msg, wp, lp);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse_ms, void*) {
  return host_ && host_->SetTimer(this, id, elapse_ms) ? id : 0;
}

BOOL CWnd::KillTimer(UINT_PTR id) {
  return host_ && host_->KillTimer(this, id) ? TRUE : FALSE;
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_COMMAND) return RouteCommand(LOWORD(wp));
  return 0;
}

BOOL CWnd::ShowWindow(int cmd) {
  // The visibility before the change is what the call returns.
  BOOL was_visible = IsWindowVisible();
  if (host_) host_->ShowWindow(this, cmd);
  return was_visible;
}

BOOL CWnd::IsWindowVisible() const {
  return host_ && host_->IsWindowVisible(this) ? TRUE : FALSE;
}

void CWnd::SetWindowText(const char* text) {
  text_ = text ? text : "";
  if (host_) host_->SetWindowText(this, text_);
}

BOOL CWnd::DestroyWindow() {
  WndHost* host = host_;
  if (!host) return FALSE;
  host->DestroyWindow(this);
  // Cleared so a repeated DestroyWindow returns FALSE and the destructor does not report the
  // window to the host again.
  host_ = nullptr;
  PostNcDestroy();  // may delete this
  return TRUE;
}

CView::~CView() {
  if (document_) document_->RemoveView(this);
}

CFrameWnd* CView::GetParentFrame() const {
  return dynamic_cast<CFrameWnd*>(GetParent());
}

void CView::OnUpdate(CView*, LPARAM, CObject*) {}

BOOL CView::RouteCommand(UINT id) {
  if (OnCmdMsg(id)) return TRUE;
  return document_ && document_->OnCmdMsg(id);
}

BOOL CView::RouteCmdUI(CCmdUI* ui) {
  if (OnUpdateCmdUI(ui)) return TRUE;
  return document_ && document_->OnUpdateCmdUI(ui);
}

CDocument::~CDocument() {
  if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
  // Views still listed lose their pointer to this document before it is gone.
  for (CView* v : views_) v->SetDocument(nullptr);
}

void CDocument::OnCloseDocument() {
  // The view sees its document while its window is destroyed, and leaves this
  // list when it is deleted, so take one at a time.
  while (!views_.empty()) {
    CView* view = views_.front();
    if (CFrameWnd* frame = view->GetParentFrame()) frame->DestroyWindow();
    // Removes the view only when destroying its frame did not already drop it from the list.
    // Without this, a view that survives its frame would keep the loop on the same entry forever.
    if (!views_.empty() && views_.front() == view) RemoveView(view);
  }
  if (m_bAutoDelete) delete this;
}

void CDocument::SetTitle(const char* title) {
  title_ = title ? title : "";
  for (CView* v : views_) {
    if (CFrameWnd* frame = v->GetParentFrame()) frame->OnUpdateFrameTitle();
  }
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hint_object) {
  // A copy: an update may close a view. On the stack for the usual few views,
  // since the weight parser updates the views for every changed frame.
  constexpr size_t kOnStack = 8;
  CView* few[kOnStack];
  std::vector<CView*> many;
  CView* const* views = few;
  const size_t n = views_.size();
  // Example: 3 views are copied into the stack array, while 12 views are copied into the vector.
  if (n <= kOnStack) {
    std::copy(views_.begin(), views_.end(), few);
  } else {
    many = views_;
    views = many.data();
  }
  for (size_t i = 0; i < n; ++i) {
    if (views[i] != sender) views[i]->OnUpdate(sender, hint, hint_object);
  }
}

void CDocument::AddView(CView* view) {
  if (std::find(views_.begin(), views_.end(), view) != views_.end()) return;
  views_.push_back(view);
  view->SetDocument(this);
}

void CDocument::RemoveView(CView* view) {
  auto it = std::find(views_.begin(), views_.end(), view);
  if (it == views_.end()) return;
  views_.erase(it);
  view->SetDocument(nullptr);
}
