// A recurring event told at most once a minute: the first at once, the rest
// summed up in the next line, whether another event or the period's end brings it.
#include "platform/core/log_throttle.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

struct Step {
  std::chrono::milliseconds at;
  bool flush;  // else an event
  bool told;
  unsigned long count;
};

TEST(LogThrottle, TellsTheFirstAtOnceAndSumsUpTheRestOnceAMinute) {
  const Step steps[] = {
      {0s, false, true, 1},   // the first is told at once
      {1s, false, false, 0},  // held back
      {2s, false, false, 0},
      {30s, true, false, 0},  // not due before the minute has passed
      {59999ms, false, false, 0},
      {60s, false, true, 4},  // the next event tells the held three with it
      {61s, false, false, 0},
      {120s, true, true, 1},    // or the period's end tells them alone
      {121s, true, false, 0},   // nothing held: nothing to tell
      {130s, false, false, 0},  // the flush started a new period
      {180s, true, true, 1},
      {500s, false, true, 1},  // after a quiet spell the next is told at once
  };
  LogThrottle throttle;
  const auto start = LogThrottle::Clock::time_point{} + 1h;
  for (const Step& s : steps) {
    unsigned long count = 0;
    const bool told =
        s.flush ? throttle.Flush(start + s.at, &count) : throttle.Note(start + s.at, &count);
    EXPECT_EQ(told, s.told) << "at " << s.at.count() << " ms";
    if (told) {
      EXPECT_EQ(count, s.count) << "at " << s.at.count() << " ms";
    }
  }
}

TEST(LogThrottle, SaysWhenHeldEventsFallDue) {
  LogThrottle throttle(10s);
  const auto start = LogThrottle::Clock::time_point{} + 1h;
  unsigned long count = 0;
  ASSERT_TRUE(throttle.Note(start, &count));
  EXPECT_FALSE(throttle.Holding());
  EXPECT_FALSE(throttle.Note(start + 3s, &count));
  EXPECT_TRUE(throttle.Holding());
  EXPECT_EQ(throttle.Due(), start + 10s);
}

}  // namespace
