// The display connection breaking under the running program: the program's
// end runs once, never inside the toolkit call that warned of the broken
// connection, and the process then ends with the toolkit's status.
#include "platform/qt/display_loss.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "support/wait_until.h"

namespace {

using namespace std::chrono_literals;

xcb_connection_t* Connection() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// A warning the toolkit goes on after while the connection is broken, then
// the toolkit's own handling of the break; the end runs between the two.
TEST(DisplayLossDeathTest, TheEndRunsOnceOutsideTheCallThatWarned) {
  ASSERT_NE(Connection(), nullptr) << "not on an X display";
  // A child of its own, on a display of its own: a forked one would share
  // this process's connection, whose break would end this process too.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        bool in_call = false;
        int ends = 0;
        const DisplayLossEnd loss([&] {
          // Inside the call that warned: the windows would go from under it.
          if (in_call) std::_Exit(3);
          std::fprintf(stderr, "end %d\n", ++ends);
        });
        // The server's side of the connection goes, as when the server ends.
        ::shutdown(xcb_get_file_descriptor(Connection()), SHUT_RDWR);
        xcb_flush(Connection());
        xcb_discard_reply(Connection(), xcb_get_input_focus(Connection()).sequence);
        tarvex::test::WaitUntil([] { return xcb_connection_has_error(Connection()) != 0; }, 10s);
        in_call = true;
        qWarning("a call on a window failed");
        in_call = false;
        // The loop runs the end, or the toolkit's last warning does; either
        // way the process ends after it.
        QCoreApplication::exec();
        std::_Exit(4);
      },
      testing::ExitedWithCode(1), "Tarvex ends: the display went away.\n(.|\n)*end 1\n");
}

}  // namespace
