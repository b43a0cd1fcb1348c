#include "tab_rows.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStyleOptionTab>
#include <QStyleOptionTabBarBase>
#include <algorithm>

namespace {

// Blank beside a label inside its tab, and above and below it.
constexpr int kPadX = 5;
constexpr int kPadY = 4;

}  // namespace

TabRows::TabRows(QWidget* parent) : QTabBar(parent) {
  setUsesScrollButtons(false);
  setExpanding(false);
  setDrawBase(false);
}

void TabRows::SetMinTabWidth(int pixels) {
  min_tab_width_ = pixels;
  update();
}

int TabRows::TabWidth(int index) const {
  const int text = fontMetrics().horizontalAdvance(tabText(index));
  return std::min(std::max(min_tab_width_, text + 2 * kPadX), std::max(width(), 1));
}

int TabRows::RowHeight() const {
  return fontMetrics().height() + 2 * kPadY;
}

std::vector<int> TabRows::Rows() const {
  std::vector<int> rows(static_cast<size_t>(count()));
  int row = 0;
  int x = 0;
  for (int i = 0; i < count(); ++i) {
    const int w = TabWidth(i);
    if (x > 0 && x + w > width()) {
      ++row;
      x = 0;
    }
    rows[static_cast<size_t>(i)] = row;
    x += w;
  }
  return rows;
}

int TabRows::RowCount() const {
  const std::vector<int> rows = Rows();
  return rows.empty() ? 0 : rows.back() + 1;
}

QRect TabRows::RowTabRect(int index) const {
  if (index < 0 || index >= count()) return {};
  return TabRects()[static_cast<size_t>(index)];
}

std::vector<QRect> TabRows::TabRects() const {
  const std::vector<int> rows = Rows();
  std::vector<QRect> rects(rows.size());
  if (rows.empty()) return rects;
  const int total = rows.back() + 1;
  // The chosen tab's row is the bottom one; the rows after it come first, as on a drum.
  const int chosen = currentIndex() >= 0 ? rows[static_cast<size_t>(currentIndex())] : total - 1;
  std::vector<int> x(static_cast<size_t>(total), 0);  // where each row's next tab starts
  for (size_t i = 0; i < rows.size(); ++i) {
    const int row = rows[i];
    const int shown = (row - chosen - 1 + total) % total;
    const int w = TabWidth(static_cast<int>(i));
    rects[i] = QRect(x[static_cast<size_t>(row)], shown * RowHeight(), w, RowHeight());
    x[static_cast<size_t>(row)] += w;
  }
  return rects;
}

QSize TabRows::sizeHint() const {
  return QSize(width(), std::max(1, RowCount()) * RowHeight());
}

QSize TabRows::minimumSizeHint() const {
  return sizeHint();
}

void TabRows::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const std::vector<QRect> rects = TabRects();
  if (rects.empty()) return;
  const int total = RowCount();
  QStyleOptionTabBarBase base;
  base.initFrom(this);
  base.shape = shape();
  base.rect = QRect(0, total * RowHeight() - 1, width(), 1);
  base.selectedTabRect = currentIndex() >= 0 ? rects[static_cast<size_t>(currentIndex())] : QRect();
  style()->drawPrimitive(QStyle::PE_FrameTabBarBase, &base, &painter, this);
  // The chosen tab last, so that it stands over its neighbours.
  auto draw = [&](int i) {
    QStyleOptionTab tab;
    initStyleOption(&tab, i);
    tab.text = tabText(i);  // whole: the row gives every label its width
    tab.rect = rects[static_cast<size_t>(i)];
    tab.position = QStyleOptionTab::Middle;
    tab.selectedPosition = QStyleOptionTab::NotAdjacent;
    // The shape by the style, the label centred in it by us: the style's own
    // label placement assumes the tab sizes it gives itself.
    style()->drawControl(QStyle::CE_TabBarTabShape, &tab, &painter, this);
    style()->drawItemText(&painter, tab.rect, Qt::AlignCenter, tab.palette, isTabEnabled(i),
                          tab.text, QPalette::WindowText);
  };
  for (int i = 0; i < count(); ++i) {
    if (i != currentIndex()) draw(i);
  }
  if (currentIndex() >= 0) draw(currentIndex());
  if (hasFocus() && currentIndex() >= 0) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = rects[static_cast<size_t>(currentIndex())].adjusted(3, 3, -3, -3);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
  }
}

void TabRows::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !isEnabled()) {
    event->ignore();
    return;
  }
  const std::vector<QRect> rects = TabRects();
  for (int i = 0; i < count(); ++i) {
    if (isTabEnabled(i) && rects[static_cast<size_t>(i)].contains(event->position().toPoint())) {
      setCurrentIndex(i);
      update();
      break;
    }
  }
  event->accept();
}

// The tabs are placed here, not where the plain tab bar would put them: its own
// dragging and hovering have nothing to act on.
void TabRows::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
}

void TabRows::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
}
