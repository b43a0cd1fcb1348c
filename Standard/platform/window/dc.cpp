#include "dc.h"

std::unique_ptr<CDC> GetWindowDC(CWnd* wnd) {
  auto* painter = wnd ? dynamic_cast<WndPainter*>(wnd->GetHost()) : nullptr;
  return painter ? painter->GetDC(wnd) : nullptr;
}

void InvalidateWindow(CWnd* wnd, BOOL erase) {
  if (auto* painter = wnd ? dynamic_cast<WndPainter*>(wnd->GetHost()) : nullptr)
    painter->Invalidate(wnd, erase);
}
