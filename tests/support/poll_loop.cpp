#include "support/poll_loop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace tarvex::test {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

PollLoop::PollLoop(unsigned timer_scale)
    : scale_(timer_scale ? timer_scale : 1), wake_fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  previous_host_ = SetSocketNotifierHost(this);
}

PollLoop::~PollLoop() {
  SetSocketNotifierHost(previous_host_);
  ::close(wake_fd_);
}

void PollLoop::Wake() {
  std::uint64_t one = 1;
  (void)!::write(wake_fd_, &one, sizeof one);
}

bool PollLoop::Post(CWnd* wnd, UINT msg, WPARAM wp, LPARAM lp) {
  {
    std::lock_guard lock(mutex_);
    posted_.push_back({wnd, msg, wp, lp});
  }
  Wake();
  return true;
}

bool PollLoop::SetTimer(CWnd* wnd, UINT_PTR id, UINT elapse_ms) {
  milliseconds period(elapse_ms / scale_ ? elapse_ms / scale_ : 1);
  {
    std::lock_guard lock(mutex_);
    timers_[{wnd, id}] = {Clock::now() + period, period};
  }
  Wake();
  return true;
}

bool PollLoop::KillTimer(CWnd* wnd, UINT_PTR id) {
  std::lock_guard lock(mutex_);
  return timers_.erase({wnd, id}) > 0;
}

bool PollLoop::TimerArmed(CWnd* wnd, UINT_PTR id) {
  std::lock_guard lock(mutex_);
  return timers_.count({wnd, id}) > 0;
}

void PollLoop::Watch(int fd, bool read, bool write, SocketWatcher* watcher) {
  watched_[fd] = {read, write, watcher};
}

void PollLoop::Unwatch(int fd) {
  watched_.erase(fd);
}

void PollLoop::Forget(CWnd* wnd) {
  std::lock_guard lock(mutex_);
  std::erase_if(posted_, [wnd](const Posted& p) { return p.wnd == wnd; });
  std::erase_if(timers_, [wnd](const auto& t) { return t.first.first == wnd; });
}

void PollLoop::RunOnce(milliseconds max_wait) {
  milliseconds wait = max_wait;
  {
    std::lock_guard lock(mutex_);
    if (!posted_.empty()) wait = milliseconds(0);
    auto now = Clock::now();
    for (const auto& [key, t] : timers_) {
      auto left = std::chrono::duration_cast<milliseconds>(t.due - now);
      if (left < wait) wait = left < milliseconds(0) ? milliseconds(0) : left;
    }
  }
  std::vector<pollfd> fds{{wake_fd_, POLLIN, 0}};
  for (const auto& [fd, w] : watched_) {
    short events = static_cast<short>((w.read ? POLLIN : 0) | (w.write ? POLLOUT : 0));
    if (events) fds.push_back({fd, events, 0});
  }
  ::poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
  std::uint64_t drained;
  (void)!::read(wake_fd_, &drained, sizeof drained);

  for (size_t i = 1; i < fds.size(); ++i) {
    if (!fds[i].revents) continue;
    // A handler may have unwatched or changed this descriptor meanwhile.
    auto it = watched_.find(fds[i].fd);
    if (it == watched_.end()) continue;
    const bool error = fds[i].revents & (POLLERR | POLLHUP);
    const bool readable = it->second.read && ((fds[i].revents & POLLIN) || error);
    const bool writable = it->second.write && ((fds[i].revents & POLLOUT) || error);
    if (readable || writable) it->second.watcher->OnSocketReady(fds[i].fd, readable, writable);
  }

  // Posted messages first, in order; then the timers that are due.
  for (;;) {
    Posted p;
    {
      std::lock_guard lock(mutex_);
      if (posted_.empty()) break;
      p = posted_.front();
      posted_.pop_front();
    }
    p.wnd->WindowProc(p.msg, p.wp, p.lp);
  }
  std::vector<std::pair<CWnd*, UINT_PTR>> due;
  {
    std::lock_guard lock(mutex_);
    auto now = Clock::now();
    for (auto& [key, t] : timers_) {
      if (t.due <= now) {
        due.push_back(key);
        t.due = now + t.period;
      }
    }
  }
  for (const auto& [wnd, id] : due) {
    // Killed by an earlier handler of this turn: not delivered.
    if (!TimerArmed(wnd, id)) continue;
    wnd->WindowProc(WM_TIMER, id, 0);
  }
}

bool PollLoop::RunUntil(const std::function<bool()>& done, milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (!done()) {
    auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    // A thread held off the processor for the whole time still serves what
    // is ready once: a test's outcome must not depend on the machine's load.
    if (left <= milliseconds(0)) {
      RunOnce(milliseconds(0));
      return done();
    }
    RunOnce(left < milliseconds(20) ? left : milliseconds(20));
  }
  return true;
}

void PollLoop::RunFor(milliseconds time) {
  RunUntil([] { return false; }, time);
}

}  // namespace tarvex::test
