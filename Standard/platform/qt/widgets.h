// The Qt widgets behind the layer's windows. Each keeps a pointer back to its
// window object, cleared when that object's window is destroyed or deleted, so
// late Qt events never reach a window that is gone.
#pragma once

#include <QMainWindow>
#include <QMdiSubWindow>
#include <QWidget>

#include "../window/wnd.h"

class WndLink {
 public:
  virtual ~WndLink() = default;
  CWnd* wnd = nullptr;
};

// The main frame: closing it asks the frame (which may only hide).
class MainFrameWidget : public QMainWindow, public WndLink {
 protected:
  void closeEvent(QCloseEvent* event) override;
};

// A child frame in the MDI area: closing it asks the child frame.
class ChildFrameWidget : public QMdiSubWindow, public WndLink {
 protected:
  void closeEvent(QCloseEvent* event) override;
};

// A view: paints through the view's OnDraw and tells it its size and focus.
class ViewWidget : public QWidget, public WndLink {
 public:
  ViewWidget();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
};
