#include "wnd.h"

#include <algorithm>

BOOL CWnd::PostMessage(UINT msg, WPARAM wp, LPARAM lp) {
  return host_ && host_->Post(this, msg, wp, lp) ? TRUE : FALSE;
}

LRESULT CWnd::SendMessage(UINT msg, WPARAM wp, LPARAM lp) { return WindowProc(msg, wp, lp); }

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse_ms, void*) {
  return host_ && host_->SetTimer(this, id, elapse_ms) ? id : 0;
}

BOOL CWnd::KillTimer(UINT_PTR id) { return host_ && host_->KillTimer(this, id) ? TRUE : FALSE; }

LRESULT CWnd::WindowProc(UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_COMMAND) return OnCmdMsg(LOWORD(wp));
  return 0;
}

CDocument::~CDocument() {
  for (CView* v : views_) v->SetDocument(nullptr);
}

void CDocument::OnCloseDocument() {
  for (CView* v : views_) v->SetDocument(nullptr);
  views_.clear();
}

void CDocument::SetTitle(const char* title) { title_ = title; }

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
