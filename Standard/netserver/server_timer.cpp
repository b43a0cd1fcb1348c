// The server's own timers: the listener's rest after a failed accept, and the
// end of a minute of summed-up log lines. They run on a window of the server's
// own on the notification window's event loop, so a starter routes no timer.
#include "../platform/net/winsock.h"
#include "../platform/window/wnd.h"
#include "server_state.h"

namespace {

enum : UINT_PTR { kRestTimer = 1, kMinuteTimer = 2 };

class ServerTimerWnd : public CWnd {
 public:
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
    if (msg != WM_TIMER) return CWnd::WindowProc(msg, wp, lp);
    // Both timers fire once per arming.
    KillTimer(wp);
    if (wp == kRestTimer)
      WSAAsyncSelect(ListenSocket, NotifyWnd, SocketMsg, kListenEvents);
    else if (wp == kMinuteTimer)
      EndLogMinute();
    return 0;
  }
};

ServerTimerWnd* Timers = nullptr;

}  // namespace

void StartServerTimers() {
  StopServerTimers();
  Timers = new ServerTimerWnd;
  Timers->SetHost(NotifyWnd ? NotifyWnd->GetHost() : nullptr);
}

void StopServerTimers() {
  if (!Timers) return;
  Timers->KillTimer(kRestTimer);
  Timers->KillTimer(kMinuteTimer);
  delete Timers;
  Timers = nullptr;
}

void RestListener() {
  // Without a timer to end it the rest would last for ever: the listener
  // then stays watched, as it was.
  if (!Timers || !Timers->SetTimer(kRestTimer, kAcceptRestMs)) return;
  WSAAsyncSelect(ListenSocket, NotifyWnd, SocketMsg, 0);
}

BOOL StartLogMinute() {
  return Timers && Timers->SetTimer(kMinuteTimer, kLogMinuteMs) ? TRUE : FALSE;
}
