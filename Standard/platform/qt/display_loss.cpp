#include "display_loss.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>
#include <cstdio>

#include "../input/keyboard.h"

// Last: the X headers define names (None, Status, Bool) the toolkit uses.
#include <X11/Xlib.h>

namespace {

// Set once at start-up, read only by the message handler.
std::function<void()> on_display_lost;
QtMessageHandler previous_handler = nullptr;
bool display_end_ran = false;

int IgnoreLostDisplay(Display*) {
  return 0;
}
void GoOnWithoutDisplay(Display*, void*) {}

bool DisplayConnectionBroken() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 != nullptr && x11->connection() != nullptr &&
         xcb_connection_has_error(x11->connection()) != 0;
}

void OnToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (previous_handler != nullptr) {
    previous_handler(type, context, text);
  } else {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
  }
  // The toolkit says so on the user-interface thread, right before it ends
  // the process; a message the end itself causes does not come back here.
  if (display_end_ran || type != QtWarningMsg || QCoreApplication::instance() == nullptr ||
      QThread::currentThread() != QCoreApplication::instance()->thread() ||
      !DisplayConnectionBroken()) {
    return;
  }
  display_end_ran = true;
  std::fprintf(stderr, "Tarvex ends: the display went away.\n");
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  // The X library, unlike the connection under it, cannot be used once the
  // display is gone: its next request fails inside the library. The toolkit
  // sends a top-level window's title through it, and closing windows changes
  // titles; so the top-level windows count as not made on the display any
  // more (what else they do goes through the connection, which takes it
  // quietly), and hot keys are no longer given back to the display.
  for (QWidget* window : QApplication::topLevelWidgets())
    window->setAttribute(Qt::WA_WState_Created, false);
  SetKeyboardHost(nullptr);
  // Should a call reach the library all the same, its failure must not end
  // the process in the middle of the end.
  XSetIOErrorHandler(&IgnoreLostDisplay);
  if (Display* display = x11 ? x11->display() : nullptr)
    XSetIOErrorExitHandler(display, &GoOnWithoutDisplay, nullptr);
  if (on_display_lost) on_display_lost();
}

}  // namespace

void EndWhenDisplayGoes(std::function<void()> end) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return;
  on_display_lost = std::move(end);
  previous_handler = qInstallMessageHandler(&OnToolkitMessage);
}
