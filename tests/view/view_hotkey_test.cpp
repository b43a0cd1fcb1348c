// Typing on the hot key: waiting for the chord to be released, the motion
// alerts and giving up after about ten seconds of motion.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "view_fixture.h"

namespace {

using namespace tarvex::test;
using namespace tarvex::test::view;

constexpr int kMotion = 3;

class HotKeyTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    doc.IndicatorIndex = 4;
  }

  void Press(WPARAM id = 4) { view.SendMessage(WM_HOTKEY, id, 0); }
  // Delivers ticks of timer 1263 while it is armed; returns how many were
  // delivered.
  int Tick(int at_most) {
    int delivered = 0;
    while (delivered < at_most && TimerRunning()) {
      view.SendMessage(WM_TIMER, TIMER_HOT_KEY, 0);
      ++delivered;
    }
    return delivered;
  }
  bool TimerRunning() const {
    bool armed = false;
    for (const ViewEvent& e : host.events)
      if (e.what == static_cast<int>(TIMER_HOT_KEY) && e.kind != ViewEvent::Call)
        armed = e.kind == ViewEvent::SetTimer;
    return armed;
  }
  int Count(ViewCall c) const {
    return static_cast<int>(std::count(host.events.begin(), host.events.end(), Called(c)));
  }
};

TEST_F(HotKeyTest, OwnIdArmsTheTimerAtOneHundredMilliseconds) {
  Press();
  EXPECT_EQ(host.events, (std::vector<ViewEvent>{Armed(TIMER_HOT_KEY)}));
  EXPECT_EQ(view.HotKeyTicks, 0);
}

TEST_F(HotKeyTest, AnotherIndicatorsIdDoesNothing) {
  view.HotKeyTicks = 7;
  Press(5);
  EXPECT_TRUE(host.events.empty());
  EXPECT_EQ(view.HotKeyTicks, 7);
}

TEST_F(HotKeyTest, StillIndicatorTypesOnTheFirstTickAndStops) {
  doc.StatusIndex = 0;
  Press();
  EXPECT_EQ(Tick(10), 1);
  EXPECT_EQ(host.events, (std::vector<ViewEvent>{Armed(TIMER_HOT_KEY), Killed(TIMER_HOT_KEY),
                                                 Called(ViewCall::TypeWedgeString)}));
}

struct ModifierCase {
  const char* name;
  bool shift, ctrl, alt;
};

class HotKeyModifiers : public HotKeyTest, public ::testing::WithParamInterface<ModifierCase> {};

TEST_P(HotKeyModifiers, HeldModifierWaitsWithoutCountingThenTypes) {
  keys.shift = GetParam().shift;
  keys.ctrl = GetParam().ctrl;
  keys.alt = GetParam().alt;
  doc.StatusIndex = kMotion;
  Press();
  EXPECT_EQ(Tick(500), 500);  // held far beyond the motion limit: still waiting
  EXPECT_EQ(view.HotKeyTicks, 0);
  EXPECT_EQ(Count(ViewCall::StartSpeaking), 0);
  keys.Release();
  doc.StatusIndex = 1;
  EXPECT_EQ(Tick(10), 1);
  EXPECT_EQ(Count(ViewCall::TypeWedgeString), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, HotKeyModifiers,
                         ::testing::Values(ModifierCase{"Shift", true, false, false},
                                           ModifierCase{"Ctrl", false, true, false},
                                           ModifierCase{"Alt", false, false, true},
                                           ModifierCase{"CtrlAlt", false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HotKeyTest, ContinuousMotionSoundsSixAlertsThenGivesUpWithoutTyping) {
  doc.StatusIndex = kMotion;
  Press();
  std::vector<int> alert_ticks;
  int ticks = 0;
  while (TimerRunning() && ticks < 1000) {
    size_t before = host.events.size();
    view.SendMessage(WM_TIMER, TIMER_HOT_KEY, 0);
    for (size_t i = before; i < host.events.size(); ++i)
      if (host.events[i] == Called(ViewCall::StartSpeaking)) alert_ticks.push_back(ticks);
    ++ticks;
  }
  EXPECT_EQ(alert_ticks, (std::vector<int>{0, 20, 40, 60, 80, 100}));
  EXPECT_EQ(ticks, 101);  // the 101st counted tick stops the timer
  EXPECT_EQ(Count(ViewCall::TypeWedgeString), 0);
  EXPECT_EQ(host.events.back(), Killed(TIMER_HOT_KEY));
}

TEST_F(HotKeyTest, MotionThatEndsIsFollowedByTypingOnTheNextTick) {
  doc.StatusIndex = kMotion;
  Press();
  EXPECT_EQ(Tick(35), 35);
  EXPECT_EQ(Count(ViewCall::StartSpeaking), 2);  // ticks 0 and 20
  doc.StatusIndex = 2;
  EXPECT_EQ(Tick(10), 1);
  EXPECT_EQ(Count(ViewCall::TypeWedgeString), 1);
}

TEST_F(HotKeyTest, PressingAgainDuringTheWaitRestartsTheCount) {
  doc.StatusIndex = kMotion;
  Press();
  Tick(90);
  EXPECT_EQ(view.HotKeyTicks, 90);
  Press();
  EXPECT_EQ(view.HotKeyTicks, 0);
  EXPECT_EQ(Tick(1000), 101);
  EXPECT_EQ(Count(ViewCall::StartSpeaking), 5 + 6);
}

}  // namespace
