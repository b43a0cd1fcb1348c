#include "widgets.h"

#include <QCloseEvent>
#include <QPainter>
#include <QResizeEvent>

#include "qt_dc.h"

void MainFrameWidget::closeEvent(QCloseEvent* event) {
  // The frame decides: it may hide instead, or destroy this widget itself.
  event->ignore();
  if (wnd) wnd->SendMessage(WM_CLOSE);
}

void ChildFrameWidget::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (wnd) wnd->SendMessage(WM_CLOSE);
}

ViewWidget::ViewWidget() {
  setAutoFillBackground(true);
  setFocusPolicy(Qt::StrongFocus);
}

void ViewWidget::paintEvent(QPaintEvent*) {
  auto* view = dynamic_cast<CView*>(wnd);
  if (!view) return;
  QPainter painter(this);
  QtDC dc(this, &painter);
  view->OnDraw(&dc);
}

void ViewWidget::resizeEvent(QResizeEvent* event) {
  if (!wnd) return;
  auto cx = static_cast<LPARAM>(event->size().width() & 0xFFFF);
  auto cy = static_cast<LPARAM>(event->size().height() & 0xFFFF);
  wnd->SendMessage(WM_SIZE, 0, cx | (cy << 16));
}

void ViewWidget::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  if (wnd) wnd->SendMessage(WM_SETFOCUS);
}
