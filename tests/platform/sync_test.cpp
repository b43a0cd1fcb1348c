#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/core/system_error.h"
#include "platform/sync/event.h"
#include "platform/sync/thread.h"
#include "support/sched_slice.h"

namespace {

struct EventCase {
  const char* name;
  BOOL manual;
  DWORD second_wait;  // result of a second zero-time wait after one successful wait
};

class EventKinds : public ::testing::TestWithParam<EventCase> {};

TEST_P(EventKinds, SetWakesAWaiterAndResetRules) {
  const auto& c = GetParam();
  HANDLE ev = CreateEventA(nullptr, c.manual, FALSE, nullptr);
  ASSERT_NE(ev, nullptr);
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
  SetEvent(ev);
  SetEvent(ev);  // setting twice is the same as once
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(ev, 0), c.second_wait);
  ResetEvent(ev);
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
  CloseHandle(ev);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EventKinds,
                         ::testing::Values(EventCase{"manual", TRUE, WAIT_OBJECT_0},
                                           EventCase{"auto", FALSE, WAIT_TIMEOUT}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Event, WaitForMultipleReportsTheFirstSignalledAndTimesOut) {
  HANDLE a = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE b = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  HANDLE both[] = {a, b};
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
  ResetEvent(b);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 50), WAIT_TIMEOUT);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(45));
  CloseHandle(a);
  CloseHandle(b);
}

TEST(Event, SetFromAnotherThreadWakesAnInfiniteWait) {
  HANDLE ev = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::thread t([ev] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SetEvent(ev);
  });
  EXPECT_EQ(WaitForSingleObject(ev, INFINITE), WAIT_OBJECT_0);
  t.join();
  CloseHandle(ev);
}

// A waitable object over a descriptor of the test's choosing.
class DescriptorObject : public platform::KernelObject {
 public:
  explicit DescriptorObject(int fd) : fd_(fd) {}
  int PollFd() const override { return fd_; }

 private:
  int fd_;
};

// A descriptor that has hung up, or is no descriptor at all, is reported by
// poll at once on every turn without ever becoming readable: a wait must end
// on it instead of polling again and again until its time is up (or for ever).
TEST(Wait, ADescriptorThatHungUpOrIsGoneEndsTheWaitAtOnce) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[1]);  // the reading end alone: hung up
  const int gone = ::dup(0);
  ::close(gone);  // a number no descriptor has
  struct Case {
    const char* what;
    int fd;
    DWORD result;
  } const cases[] = {
      {"hung up", ends[0], WAIT_OBJECT_0},  // the waiter meets the end in its read
      {"gone", gone, WAIT_FAILED},
  };
  for (const Case& c : cases) {
    auto* object = new DescriptorObject(c.fd);
    HANDLE h = static_cast<platform::KernelObject*>(object);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(h, 1000), c.result) << c.what;
    if (c.result == WAIT_FAILED) {
      EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500)) << c.what;
    CloseHandle(h);
  }
  ::close(ends[0]);
}

DWORD ReturnSeven(void* p) {
  static_cast<std::atomic<int>*>(p)->fetch_add(1);
  return 7;
}

TEST(Thread, SuspendedThreadRunsOnlyAfterResumeAndReportsItsExitCode) {
  std::atomic<int> ran{0};
  HANDLE t = CreateThread(nullptr, 0, ReturnSeven, &ran, CREATE_SUSPENDED, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(WaitForSingleObject(t, 30), WAIT_TIMEOUT);
  EXPECT_EQ(ran.load(), 0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(ResumeThread(t), 1u);
  EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(ran.load(), 1);
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 7u);
  CloseHandle(t);
}

struct Looper {
  std::atomic<int> rounds{0};
  std::atomic<bool> quit{false};
};

DWORD LoopWithSuspendPoint(void* p) {
  auto* l = static_cast<Looper*>(p);
  while (!l->quit) {
    ThreadSuspendPoint();
    l->rounds++;
    std::this_thread::yield();
  }
  return 0;
}

// The loop counts as fast as it can, so a count that holds still for a while
// means the thread is parked at its suspend point (or starved, which a loaded
// machine may do, hence the bounded retries instead of a fixed sleep).
bool CountHoldsStill(const Looper& l, std::chrono::milliseconds span) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    int before = l.rounds;
    std::this_thread::sleep_for(span);
    if (l.rounds == before) return true;
  }
  return false;
}

TEST(Thread, SuspendStopsAtTheNextSuspendPoint) {
  Looper l;
  HANDLE t = CreateThread(nullptr, 0, LoopWithSuspendPoint, &l, 0, nullptr);
  while (l.rounds < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  SuspendThread(t);
  ASSERT_TRUE(CountHoldsStill(l, std::chrono::milliseconds(20)));
  int frozen = l.rounds;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(l.rounds, frozen);
  ResumeThread(t);
  while (l.rounds < frozen + 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  l.quit = true;
  EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
  CloseHandle(t);
}

DWORD ReadOwnSlice(void* p) {
  *static_cast<std::optional<long>*>(p) = tarvex::test::SliceOf("/proc/thread-self/sched");
  return 0;
}

// A thread of the layer waits for a port or a queue and then works briefly:
// it asks to run as soon as its wait ends, not after a busy neighbour's slice.
TEST(Thread, AsksForTheShortestSlice) {
  if (!tarvex::test::KernelKeepsAskedSlices()) GTEST_SKIP() << "the kernel keeps no asked slice";
  const auto own = tarvex::test::SliceOf("/proc/thread-self/sched");
  ASSERT_TRUE(own.has_value());
  ASSERT_NE(*own, 100000) << "this test's thread has the short slice already";
  std::optional<long> slice;
  HANDLE t = CreateThread(nullptr, 0, ReadOwnSlice, &slice, 0, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
  CloseHandle(t);
  EXPECT_EQ(slice, 100000);
}

UINT SetFlag(void* p) {
  SetEvent(static_cast<HANDLE>(p));
  return 0;
}

TEST(Thread, AfxBeginThreadKeptObjectCanBeWaitedFor) {
  HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  CWinThread* th = AfxBeginThread(SetFlag, done, 0, 0, CREATE_SUSPENDED);
  ASSERT_NE(th, nullptr);
  th->m_bAutoDelete = FALSE;
  th->ResumeThread();
  EXPECT_EQ(WaitForSingleObject(th->m_hThread, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(done, 0), WAIT_OBJECT_0);
  delete th;
  CloseHandle(done);
}

}  // namespace
