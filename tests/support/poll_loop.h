// A toolkit-free event loop for tests: it is the WndHost of test windows
// (posted messages and timers, from any thread) and the socket notifier host,
// and runs on the test's thread only while the test asks it to.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "platform/net/socket_notifier.h"
#include "platform/window/wnd.h"

namespace tarvex::test {

class PollLoop : public WndHost, public SocketNotifierHost {
 public:
  // Timer periods are divided by `timer_scale` (at least 1 ms), so 30 s waits take 300 ms at 100.
  explicit PollLoop(unsigned timer_scale = 1);
  ~PollLoop() override;
  PollLoop(const PollLoop&) = delete;
  PollLoop& operator=(const PollLoop&) = delete;

  // Serves as the socket notifier host while alive.
  bool Post(CWnd* wnd, UINT msg, WPARAM wp, LPARAM lp) override;
  bool SetTimer(CWnd* wnd, UINT_PTR id, UINT elapse_ms) override;
  bool KillTimer(CWnd* wnd, UINT_PTR id) override;
  bool TimerArmed(CWnd* wnd, UINT_PTR id);
  void Watch(int fd, bool read, bool write, SocketWatcher* watcher) override;
  void Unwatch(int fd) override;

  // Drops what is queued or armed for a window that goes away.
  void Forget(CWnd* wnd);

  // Runs until `done` holds (TRUE) or `timeout` passes (FALSE).
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  void RunFor(std::chrono::milliseconds time);

 private:
  struct Posted {
    CWnd* wnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
  };
  struct Timer {
    std::chrono::steady_clock::time_point due;
    std::chrono::milliseconds period;
  };
  struct Watched {
    bool read;
    bool write;
    SocketWatcher* watcher;
  };

  void Wake();
  void RunOnce(std::chrono::milliseconds max_wait);

  unsigned scale_;
  int wake_fd_;
  SocketNotifierHost* previous_host_;
  std::mutex mutex_;  // guards posted_ and timers_, which other threads fill
  std::deque<Posted> posted_;
  std::map<std::pair<CWnd*, UINT_PTR>, Timer> timers_;
  std::map<int, Watched> watched_;  // the loop's thread only
};

}  // namespace tarvex::test
