#include "display_loss.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "../input/keyboard.h"

// Last: the X headers define names (None, Status, Bool) the toolkit uses.
#include <X11/Xlib.h>

namespace {

// Set and cleared by DisplayLossEnd on the user-interface thread; read only by
// the message handler there.
std::function<void()> on_display_lost;
QtMessageHandler previous_handler = nullptr;
bool display_end_ran = false;   // begun
bool display_end_done = false;  // and returned

// How the toolkit's warning begins when it ends the process right after.
constexpr char kToolkitEnds[] = "The X11 connection broke";

int IgnoreLostDisplay(Display*) {
  return 0;
}
void GoOnWithoutDisplay(Display*, void*) {}

bool DisplayConnectionBroken() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 != nullptr && x11->connection() != nullptr &&
         xcb_connection_has_error(x11->connection()) != 0;
}

void RunDisplayEnd() {
  if (display_end_ran || !on_display_lost) return;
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
  on_display_lost();
  display_end_done = true;
}

void OnToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (previous_handler != nullptr) {
    previous_handler(type, context, text);
  } else {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
  }
  // The toolkit says so on the user-interface thread.
  if (!on_display_lost || type != QtWarningMsg || QCoreApplication::instance() == nullptr ||
      QThread::currentThread() != QCoreApplication::instance()->thread() ||
      !DisplayConnectionBroken()) {
    return;
  }
  if (!text.startsWith(QLatin1String(kToolkitEnds))) {
    // A warning the toolkit goes on after, from inside a call on a window or
    // the like: ending here would take the windows from under that call. The
    // loop runs the end once the call has returned, unless the toolkit's last
    // warning comes first.
    if (!display_end_ran) QTimer::singleShot(0, QCoreApplication::instance(), &RunDisplayEnd);
    return;
  }
  // The toolkit's last warning from within the end itself (a loop the end
  // runs): nothing here can keep the toolkit from ending the process.
  if (display_end_ran && !display_end_done) return;
  RunDisplayEnd();
  // The program has ended; the toolkit's own way out (exit) would now tear
  // down the libraries' static objects under threads of theirs that still
  // run, with the toolkit's objects still standing.
  std::fflush(nullptr);
  std::_Exit(1);
}

}  // namespace

DisplayLossEnd::DisplayLossEnd(std::function<void()> end) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return;
  on_display_lost = std::move(end);
  display_end_ran = false;
  display_end_done = false;
  previous_handler = qInstallMessageHandler(&OnToolkitMessage);
  installed_ = true;
}

DisplayLossEnd::~DisplayLossEnd() {
  if (!installed_) return;
  qInstallMessageHandler(previous_handler);
  previous_handler = nullptr;
  on_display_lost = nullptr;
}
