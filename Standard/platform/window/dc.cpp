#include "dc.h"

namespace {

WndPainter* PainterOf(CWnd* wnd) {
  WndHost* host = wnd ? wnd->GetHost() : nullptr;
  return host ? host->Painter() : nullptr;
}

}  // namespace

WndPainter* WndHost::Painter() {
  return dynamic_cast<WndPainter*>(this);
}

std::unique_ptr<CDC> GetWindowDC(CWnd* wnd) {
  auto* painter = PainterOf(wnd);
  return painter ? painter->GetDC(wnd) : nullptr;
}

void InvalidateWindow(CWnd* wnd, BOOL erase) {
  if (auto* painter = PainterOf(wnd)) painter->Invalidate(wnd, erase);
}
