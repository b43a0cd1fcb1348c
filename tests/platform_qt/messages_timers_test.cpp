// Posted messages and timers of the Qt window system, against the real event loop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/qt/posted_event_pool.h"
#include "platform/qt/window_system.h"
#include "support/event_loop.h"
#include "support/qt_test_main.h"

namespace {

using tarvex::test::PumpFor;
using tarvex::test::PumpUntil;
using tarvex::test::TestWindowSystem;

constexpr UINT kMsg = WM_USER + 50;

// A window that records what reaches it and on which thread.
class RecordingWnd : public CWnd {
 public:
  struct Got {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    bool on_ui_thread;
  };
  RecordingWnd() { SetHost(TestWindowSystem()); }
  // Appends under the mutex. Received copies under the same lock, so a reader always gets a whole
  // snapshot.
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
    std::lock_guard lock(mutex);
    got.push_back({msg, wp, lp, QThread::currentThread() == qApp->thread()});
    return 0;
  }
  std::vector<Got> Received() {
    std::lock_guard lock(mutex);
    return got;
  }
  size_t Count(UINT msg, WPARAM wp) {
    size_t n = 0;
    for (const Got& g : Received()) n += g.msg == msg && g.wp == wp;
    return n;
  }
  std::mutex mutex;
  std::vector<Got> got;
};

TEST(PostedMessages, EachThreadsMessagesArriveInOrderOnTheUiThread) {
  RecordingWnd wnd;
  // Three workers and the main thread each post 2000 messages. wp names the sender (0 to 2 for
  // workers, 3 for main), and lp is that sender's sequence number.
  constexpr int kPerThread = 2000;
  constexpr int kThreads = 3;
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&wnd, t] {
      for (int i = 0; i < kPerThread; ++i) wnd.PostMessage(kMsg, static_cast<WPARAM>(t), i);
    });
  }
  for (int i = 0; i < kPerThread; ++i) wnd.PostMessage(kMsg, kThreads, i);
  for (auto& w : workers) w.join();
  // All 8000 posts must be delivered before order is checked.
  ASSERT_TRUE(PumpUntil([&] { return wnd.Received().size() == kPerThread * (kThreads + 1); }));

  // next[s] is the lp expected next from sender s. Senders may interleave, but each one's lp must
  // run 0, 1, 2 and so on.
  std::vector<LPARAM> next(kThreads + 1, 0);
  for (const auto& g : wnd.Received()) {
    EXPECT_TRUE(g.on_ui_thread);
    ASSERT_EQ(g.lp, next[g.wp]) << "sender " << g.wp;
    ++next[g.wp];
  }
}

TEST(PostedMessages, WhatIsPostedToAWindowThatGoesIsDropped) {
  auto wnd = std::make_unique<RecordingWnd>();
  RecordingWnd witness;
  wnd->PostMessage(kMsg, 1, 0);
  witness.PostMessage(kMsg, 2, 0);
  wnd.reset();  // a later window may take the same address: it must not get the old post
  auto again = std::make_unique<RecordingWnd>();
  // The main thread posted to wnd before the witness, so once the witness's message is in, the
  // post to the destroyed window has had its turn.
  ASSERT_TRUE(PumpUntil([&] { return witness.Count(kMsg, 2) == 1; }));
  EXPECT_EQ(again->Count(kMsg, 1), 0u);
}

TEST(PostedMessages, AWindowWithoutHostRefusesThePost) {
  CWnd plain;
  // A window never given a host refuses the post, and SetTimer returns 0.
  EXPECT_FALSE(plain.PostMessage(kMsg));
  EXPECT_EQ(plain.SetTimer(7, 10), 0u);
}

TEST(Timers, APeriodicTimerFiresUntilKilled) {
  RecordingWnd wnd;
  // On success SetTimer returns the id it was given.
  ASSERT_EQ(wnd.SetTimer(1254, 10), 1254u);
  ASSERT_TRUE(PumpUntil([&] { return wnd.Count(WM_TIMER, 1254) >= 3; }));
  EXPECT_TRUE(wnd.KillTimer(1254));
  size_t after_kill = wnd.Count(WM_TIMER, 1254);
  PumpFor(60);
  EXPECT_EQ(wnd.Count(WM_TIMER, 1254), after_kill);
  EXPECT_FALSE(wnd.KillTimer(1254)) << "a killed timer is no longer armed";
}

TEST(Timers, ArmingAgainReplacesThePeriod) {
  RecordingWnd wnd;
  wnd.SetTimer(5, 10);
  wnd.SetTimer(5, 400);  // replaces, does not add a second timer
  PumpFor(150);
  // In 150 ms the 400 ms period cannot fire. A lingering 10 ms timer would have ticked many times.
  EXPECT_EQ(wnd.Count(WM_TIMER, 5), 0u);
  wnd.SetTimer(5, 5);
  ASSERT_TRUE(PumpUntil([&] { return wnd.Count(WM_TIMER, 5) >= 2; }));
  wnd.KillTimer(5);
}

TEST(Timers, TimersOfOneWindowAreKeptApartById) {
  RecordingWnd wnd;
  wnd.SetTimer(1, 10);
  wnd.SetTimer(2, 10);
  wnd.KillTimer(1);
  ASSERT_TRUE(PumpUntil([&] { return wnd.Count(WM_TIMER, 2) >= 2; }));
  // Killing id 1 must leave the timer with id 2 running.
  EXPECT_EQ(wnd.Count(WM_TIMER, 1), 0u);
  wnd.KillTimer(2);
}

TEST(Timers, ATimerArmedByAWorkerFiresOnTheUiThread) {
  RecordingWnd wnd;
  std::thread worker([&] { wnd.SetTimer(1255, 10); });
  worker.join();
  ASSERT_TRUE(PumpUntil([&] { return wnd.Count(WM_TIMER, 1255) >= 1; }));
  for (const auto& g : wnd.Received()) EXPECT_TRUE(g.on_ui_thread);
  std::thread killer([&] { wnd.KillTimer(1255); });
  killer.join();
  PumpFor(20);  // the kill travels to the UI thread
  size_t after_kill = wnd.Count(WM_TIMER, 1255);
  PumpFor(60);
  EXPECT_EQ(wnd.Count(WM_TIMER, 1255), after_kill);
}

TEST(Timers, AWorkersArmAndKillKeepTheirOrder) {
  RecordingWnd wnd;
  std::thread worker([&] {
    wnd.SetTimer(9, 5);
    wnd.KillTimer(9);
  });
  worker.join();
  // Arm then kill must keep their order on the UI thread. Reversed, a live 5 ms timer would tick
  // within the 80 ms.
  PumpFor(80);
  EXPECT_EQ(wnd.Count(WM_TIMER, 9), 0u);
}

TEST(Timers, ATimerOfAWindowThatGoesNeverFires) {
  auto wnd = std::make_unique<RecordingWnd>();
  wnd->SetTimer(3, 5);
  wnd.reset();
  RecordingWnd witness;
  witness.SetTimer(4, 30);
  // The witness's 30 ms tick shows the loop ran well past the 5 ms due time of the destroyed
  // window's timer.
  ASSERT_TRUE(PumpUntil([&] { return witness.Count(WM_TIMER, 4) >= 1; }));
  witness.KillTimer(4);
}

TEST(TimerScale, PeriodsAreDividedByTheScaleWithAFloorOfOneMillisecond) {
  // This process runs without the variable; a child runs with it.
  if (const char* scale = std::getenv("TARVEX_TIMER_SCALE")) {
    ASSERT_STREQ(scale, "50");
    // With scale 50: 30000 gives 600 and 100 gives 2. 10 divides to 0 and is raised to the 1 ms
    // floor.
    EXPECT_EQ(QtWindowSystem::ScaledPeriod(30000), 600u);
    EXPECT_EQ(QtWindowSystem::ScaledPeriod(100), 2u);
    EXPECT_EQ(QtWindowSystem::ScaledPeriod(10), 1u);
    return;
  }
  EXPECT_EQ(QtWindowSystem::ScaledPeriod(30000), 30000u);
  // Without a scale the period is unchanged, and 0 is still raised to 1.
  EXPECT_EQ(QtWindowSystem::ScaledPeriod(0), 1u);
  // Re-runs this same binary with the scale set, filtered to this suite, so the child takes the
  // branch above. The offscreen platform needs no display, and exit status 0 means the child
  // passed.
  std::string command = "TARVEX_TIMER_SCALE=50 QT_QPA_PLATFORM=offscreen '" +
                        QCoreApplication::applicationFilePath().toStdString() +
                        "' --gtest_filter=TimerScale.* > /dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace

namespace {

// The blocks behind posted messages: a burst beyond the fixed ones takes the
// heap, and every block comes back, whichever thread gives it.
TEST(PostedEventPool, ABurstBeyondTheBlocksTakesTheHeapAndAllComeBack) {
  auto pool = std::make_unique<PostedEventPool>();
  std::vector<void*> taken;
  // kBlocks + 10 takes use up every fixed block and then 10 from the heap. Filling each one shows
  // all kEventSize bytes are usable.
  for (int i = 0; i < PostedEventPool::kBlocks + 10; ++i) {
    void* memory = pool->Take(PostedEventPool::kEventSize);
    ASSERT_NE(memory, nullptr);
    std::memset(memory, 0xA5, PostedEventPool::kEventSize);
    taken.push_back(memory);
  }
  // A request one byte larger than a block must also succeed.
  void* large = pool->Take(PostedEventPool::kEventSize + 1);
  std::memset(large, 0x5A, PostedEventPool::kEventSize + 1);
  taken.push_back(large);
  EXPECT_EQ(pool->FreeBlocks(), 0);
  // Give is static and runs on another thread. Afterwards the free count is exactly kBlocks, so
  // the heap blocks are not counted as free blocks.
  std::thread giver([&taken] {
    for (void* memory : taken) PostedEventPool::Give(memory);
  });
  giver.join();
  EXPECT_EQ(pool->FreeBlocks(), PostedEventPool::kBlocks);
}

}  // namespace
