#include "qt_dc.h"

#include <QFontMetrics>

BOOL QtDC::TextOut(int x, int y, const char* text, int count) {
  if (!painter_ || !text || count < 0) return FALSE;
  QFontMetrics fm(widget_->font());
  // The context places text by its top-left corner, Qt by the baseline.
  painter_->drawText(x, y + fm.ascent(), QString::fromLatin1(text, count));
  return TRUE;
}

BOOL QtDC::GetTextMetrics(TEXTMETRIC* tm) const {
  if (!tm) return FALSE;
  QFontMetrics fm(widget_->font());
  *tm = TEXTMETRIC{};
  tm->tmHeight = fm.height();
  tm->tmAscent = fm.ascent();
  tm->tmDescent = fm.descent();
  tm->tmExternalLeading = fm.leading() > 0 ? fm.leading() : 0;
  tm->tmAveCharWidth = fm.averageCharWidth();
  tm->tmMaxCharWidth = fm.maxWidth();
  return TRUE;
}
