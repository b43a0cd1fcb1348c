// What a message or timer handler throws (a plug-in's invalid-argument
// exception among them) is shown to the user and the program goes on.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/invalid_arg.h"
#include "platform/qt/window_system.h"
#include "support/event_loop.h"
#include "support/message_box_recorder.h"
#include "support/qt_test_main.h"

namespace {

using tarvex::test::PumpUntil;
using tarvex::test::TestWindowSystem;

// One id throws a standard exception, one throws something that is not an exception class, and
// kPlain just counts.
constexpr UINT kThrowStd = WM_USER + 60;
constexpr UINT kThrowOther = WM_USER + 61;
constexpr UINT kPlain = WM_USER + 62;
constexpr UINT_PTR kTimer = 77;

class ThrowingWnd : public CWnd {
 public:
  // The test window system is attached as host, which PostMessage and SetTimer need here.
  ThrowingWnd() { SetHost(TestWindowSystem()); }
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM) override {
    if (msg == kThrowStd) AfxThrowInvalidArgException();
    if (msg == kThrowOther) throw 42;
    // Only the first two ticks throw. Later ticks return normally, so ticks keeps counting.
    if (msg == WM_TIMER && wp == kTimer && ++ticks <= 2) AfxThrowInvalidArgException();
    if (msg == kPlain) ++plain;
    return 0;
  }
  int plain = 0;
  int ticks = 0;
};

TEST(HandlerExceptions, ReportedInABoxAndTheLoopGoesOn) {
  tarvex::test::MessageBoxRecorder boxes;
  ThrowingWnd wnd;
  wnd.PostMessage(kThrowStd, 0, 0);
  wnd.PostMessage(kThrowOther, 0, 0);
  wnd.PostMessage(kPlain, 0, 0);
  // The three posts are handled in order, so plain reaching 1 means both throws were handled
  // first.
  ASSERT_TRUE(PumpUntil([&] { return wnd.plain == 1; }));
  ASSERT_EQ(boxes.calls().size(), 2u);
  EXPECT_EQ(boxes.calls()[0].text.str(), "An invalid argument was encountered.");
  EXPECT_EQ(boxes.calls()[0].caption.str(), "Tarvex");
  EXPECT_EQ(boxes.calls()[0].Icon(), MB_ICONEXCLAMATION);
  // A thrown value that is not an exception, an int here, gets the generic message.
  EXPECT_EQ(boxes.calls()[1].text.str(), "An unexpected error ended the handling of a message.");

  // A timer whose handler throws keeps running.
  wnd.SetTimer(kTimer, 5);
  // A third tick proves the timer survived two throwing handlers, which added the third and fourth
  // boxes.
  ASSERT_TRUE(PumpUntil([&] { return wnd.ticks >= 3; }));
  wnd.KillTimer(kTimer);
  EXPECT_EQ(boxes.calls().size(), 4u);
}

}  // namespace
