// A tab control whose tabs wrap into rows, as the dialogs' tab controls do when
// more tabs than fit one line (20 indicators, 15 commands, 20 print items): every
// tab stays in sight with its label whole, none behind scroll buttons. The row of
// the chosen tab moves next to the page, the others above it in their order.
// Keeps QTabBar's interface (tabs, current index, its signal).
#pragma once

#include <QRect>
#include <QTabBar>
#include <vector>

class TabRows : public QTabBar {
  Q_OBJECT

 public:
  explicit TabRows(QWidget* parent = nullptr);

  // The least width of a tab in pixels.
  void SetMinTabWidth(int pixels);
  // Where tab `index` is drawn, within this widget; empty for no such tab.
  QRect RowTabRect(int index) const;
  // The rows the tabs take at the present width.
  int RowCount() const;
  // The height one row of tabs takes.
  int RowHeight() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int TabWidth(int index) const;
  // Each tab's row, counted from the first tab's; filled left to right.
  std::vector<int> Rows() const;
  // Every tab's place (RowTabRect), all from one pass over the rows.
  std::vector<QRect> TabRects() const;

  int min_tab_width_ = 0;
};
