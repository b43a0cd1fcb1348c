// How the document reaches its view, from the user-interface thread and from
// the reader, ping and watch threads.
#include "indicator/tessmarkdoc.h"

CView* CTessmarkDoc::GetFirstView() {
  // Still answers while the document closes: the view's own destruction asks
  // for it (the hot key is registered on its window).
  std::lock_guard<std::mutex> lock(view_lock_);
  return Views().empty() ? nullptr : Views().front();
}

BOOL CTessmarkDoc::PostToView(UINT msg, WPARAM wp, LPARAM lp) {
  std::lock_guard<std::mutex> lock(view_lock_);
  if (closing_ || Views().empty()) return FALSE;
  return Views().front()->PostMessage(msg, wp, lp);
}

BOOL CTessmarkDoc::SetViewTimer(UINT_PTR id, UINT elapse_ms) {
  std::lock_guard<std::mutex> lock(view_lock_);
  if (closing_ || Views().empty()) return FALSE;
  return Views().front()->SetTimer(id, elapse_ms) != 0 ? TRUE : FALSE;
}

BOOL CTessmarkDoc::KillViewTimer(UINT_PTR id) {
  std::lock_guard<std::mutex> lock(view_lock_);
  if (closing_ || Views().empty()) return FALSE;
  return Views().front()->KillTimer(id);
}
