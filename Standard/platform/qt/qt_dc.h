// A drawing context on a widget: text in the widget's font, with or without a
// painter (without one it only answers metrics, as a context taken outside painting).
#pragma once

#include <QPainter>
#include <QWidget>

#include "../window/dc.h"

class QtDC : public CDC {
 public:
  QtDC(const QWidget* widget, QPainter* painter) : widget_(widget), painter_(painter) {}
  BOOL TextOut(int x, int y, const char* text, int count) override;
  BOOL GetTextMetrics(TEXTMETRIC* tm) const override;

 private:
  const QWidget* widget_;
  QPainter* painter_;
};
