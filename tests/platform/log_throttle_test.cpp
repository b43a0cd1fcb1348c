// A recurring event told at most a few times a window, the rest summed up in
// one line at the period's end, whether another event, the throttle's clock or
// its caller's timer ends it.
#include "platform/core/log_throttle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;

enum Action { kNote, kFlush, kEnd };

struct Step {
  std::chrono::milliseconds at;
  Action action;
  bool told;
  unsigned long count;
};

void Play(LogThrottle& throttle, const std::vector<Step>& steps) {
  const auto start = LogThrottle::Clock::time_point{} + 1h;
  for (const Step& s : steps) {
    unsigned long count = 0;
    const auto now = start + s.at;
    const bool told = s.action == kNote    ? throttle.Note(now, &count)
                      : s.action == kFlush ? throttle.Flush(now, &count)
                                           : throttle.EndPeriod(now, &count);
    EXPECT_EQ(told, s.told) << "at " << s.at.count() << " ms";
    if (told) {
      EXPECT_EQ(count, s.count) << "at " << s.at.count() << " ms";
    }
  }
}

TEST(LogThrottle, TellsTheFirstAtOnceAndSumsUpTheRestOnceAMinute) {
  LogThrottle throttle;
  Play(throttle, {
                     {0s, kNote, true, 1},   // the first is told at once
                     {1s, kNote, false, 0},  // held back
                     {2s, kNote, false, 0},
                     {30s, kFlush, false, 0},  // not due before the minute has passed
                     {59999ms, kNote, false, 0},
                     {60s, kNote, true, 4},  // the next event tells the held three with it
                     {61s, kNote, false, 0},
                     {120s, kFlush, true, 1},   // or the period's end tells them alone
                     {121s, kFlush, false, 0},  // nothing held: nothing to tell
                     {130s, kNote, false, 0},   // the flush started a new period
                     {180s, kFlush, true, 1},
                     {500s, kNote, true, 1},  // after a quiet spell the next is told at once
                 });
}

TEST(LogThrottle, TellsABurstOneByOneThenSumsUpThePeriod) {
  // Three a second, summed up once a minute.
  LogThrottle throttle(60s, 3, 1s);
  Play(throttle, {
                     {0s, kNote, true, 1},  // the burst, as it comes
                     {100ms, kNote, true, 1},
                     {200ms, kNote, true, 1},
                     {300ms, kNote, false, 0},  // past it: held
                     {2s, kNote, false, 0},     // held although a new second began
                     {59s, kFlush, false, 0},   // the minute counts from the burst
                     {60s, kFlush, true, 2},
                     {61s, kNote, false, 0},  // the flood goes on: summed up a minute more
                     {62s, kNote, false, 0},
                     {120s, kFlush, true, 2},
                     {180s, kFlush, false, 0},  // a minute with nothing held ends the summing
                     {181s, kNote, true, 1},    // and the next burst is told
                     {181100ms, kNote, true, 1},
                     {181200ms, kNote, true, 1},
                     {181300ms, kNote, false, 0},
                     {300s, kNote, true, 2},  // long past the minute, one line tells both
                     {301s, kNote, false, 0},
                 });
}

TEST(LogThrottle, ACallersTimerEndsThePeriod) {
  // The caller ends the period on a timer of its own, however fast it runs.
  LogThrottle throttle(LogThrottle::kEndedByCaller, 2, 1s);
  Play(throttle, {
                     {0s, kEnd, false, 0},  // nothing held, nothing to tell
                     {0s, kNote, true, 1},
                     {10ms, kNote, true, 1},
                     {20ms, kNote, false, 0},
                     {30ms, kNote, false, 0},
                     {1h, kFlush, false, 0},  // its clock never ends the period
                     {1h, kNote, false, 0},
                     {1h, kEnd, true, 3},
                     {1h, kEnd, false, 0},  // a period with nothing held ends the summing
                     {1h, kNote, true, 1},
                 });
  EXPECT_EQ(throttle.Due(), LogThrottle::Clock::time_point::max());
}

TEST(LogThrottle, SaysWhenHeldEventsFallDue) {
  LogThrottle throttle(10s);
  const auto start = LogThrottle::Clock::time_point{} + 1h;
  unsigned long count = 0;
  ASSERT_TRUE(throttle.Note(start, &count));
  EXPECT_FALSE(throttle.Holding());
  EXPECT_FALSE(throttle.Note(start + 3s, &count));
  EXPECT_TRUE(throttle.Holding());
  EXPECT_TRUE(throttle.Summing());
  EXPECT_EQ(throttle.Due(), start + 10s);
}

}  // namespace
