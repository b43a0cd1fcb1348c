#include "display_loss.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>
#include <cstdio>

// Last: the X headers define names (None, Status, Bool) the toolkit uses.
#include <X11/Xlib.h>

namespace {

// Set once at start-up, read only by the message handler.
std::function<void()> on_display_lost;
QtMessageHandler previous_handler = nullptr;
bool display_end_ran = false;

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
  // The end still speaks to the display here and there (hot keys, windows);
  // each such call finds it gone, and must not end the process midway.
  if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
    XSetIOErrorExitHandler(x11->display(), &GoOnWithoutDisplay, nullptr);
  if (on_display_lost) on_display_lost();
}

}  // namespace

void EndWhenDisplayGoes(std::function<void()> end) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return;
  on_display_lost = std::move(end);
  previous_handler = qInstallMessageHandler(&OnToolkitMessage);
}
