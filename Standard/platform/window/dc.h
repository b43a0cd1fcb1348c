// A window's drawing surface as the view code sees it: text at a point and the
// metrics of the current font. The toolkit supplies the surfaces; a window whose
// host cannot paint gets none.
#pragma once

#include <memory>

#include "../core/wintypes.h"
#include "wnd.h"

struct TEXTMETRIC {
  LONG tmHeight = 0;
  LONG tmAscent = 0;
  LONG tmDescent = 0;
  LONG tmInternalLeading = 0;
  LONG tmExternalLeading = 0;
  LONG tmAveCharWidth = 0;
  LONG tmMaxCharWidth = 0;
};

class CDC {
 public:
  virtual ~CDC() = default;
  // Draws `count` bytes of `text` with the top-left corner at (x, y).
  virtual BOOL TextOut(int x, int y, const char* text, int count) = 0;
  virtual BOOL GetTextMetrics(TEXTMETRIC* tm) const = 0;
};

// Implemented by a WndHost whose toolkit can paint the window.
class WndPainter {
 public:
  virtual ~WndPainter() = default;
  // A context on the window's default font, released when the pointer goes.
  virtual std::unique_ptr<CDC> GetDC(CWnd* wnd) = 0;
  // Schedules a repaint of the whole client area.
  virtual void Invalidate(CWnd* wnd, BOOL erase) = 0;
};

// The context for `wnd`, or null when its host cannot paint.
std::unique_ptr<CDC> GetWindowDC(CWnd* wnd);
void InvalidateWindow(CWnd* wnd, BOOL erase = TRUE);
