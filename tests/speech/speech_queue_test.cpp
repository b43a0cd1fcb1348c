// The speech queue: which word tokens a number becomes, and how the speech
// timer is armed and killed on the main window.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/speech.h"
#include "platform/window/wnd.h"

namespace {

// Stands in for the main frame: records the speech timer calls.
class TimerWindow : public CWnd {
 public:
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse_ms, void*) override {
    sets.push_back({id, elapse_ms});
    return id;
  }
  BOOL KillTimer(UINT_PTR id) override {
    kills.push_back(id);
    return TRUE;
  }
  std::vector<std::pair<UINT_PTR, UINT>> sets;
  std::vector<UINT_PTR> kills;
};

std::string QueuedTokens() {
  std::string out;
  for (int i = 0; i < SPEECH_QUEUE_SIZE && SpeechQueue[i] != 0; ++i) {
    EXPECT_EQ(SpeechQueue[i] & ~0xFF, 0) << "a number token carries no alert bit";
    out += static_cast<char>(SpeechQueue[i] & 0xFF);
  }
  return out;
}

class SpeechTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetSpeechState();
    ASSERT_TRUE(BuildSpeechPath("/opt/tarvex/"));
    SetSpeechWindow(&window_);
  }
  void TearDown() override { SetSpeechWindow(nullptr); }
  TimerWindow window_;
};

struct NumberCase {
  const char* name;
  double value;
  const char* tokens;
};

class SpokenNumbers : public SpeechTest, public testing::WithParamInterface<NumberCase> {};

TEST_P(SpokenNumbers, BecomeTheseWords) {
  SpeakNumber('F', GetParam().value);
  EXPECT_EQ(QueuedTokens(), GetParam().tokens);
  EXPECT_EQ(SpeechQueue[std::string(GetParam().tokens).size()], 0);
  EXPECT_EQ(SpeechQueueLen, static_cast<int>(std::string(GetParam().tokens).size()));
  EXPECT_EQ(SpeechQueuePos, 0);
  EXPECT_EQ(SpeakingNumber, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Values, SpokenNumbers,
    testing::Values(NumberCase{"one_thousand_two_hundred_thirty_four", 1234, "1t2sl4"},
                    NumberCase{"fifteen", 15, "e"}, NumberCase{"ten", 10, "j"},
                    NumberCase{"eleven", 11, "a"}, NumberCase{"nineteen", 19, "i"},
                    NumberCase{"twenty", 20, "k"}, NumberCase{"ninety_nine", 99, "r9"},
                    NumberCase{"hundred", 100, "1s"}, NumberCase{"one_hundred_ten", 110, "1sj"},
                    NumberCase{"nine_hundred_five", 905, "9s5"},
                    NumberCase{"one_thousand_ten", 1010, "1tj"},
                    NumberCase{"one_thousand_one", 1001, "1t1"},
                    NumberCase{"one_million", 1e6, "1u"}, NumberCase{"two_billion", 2e9, "2v"},
                    NumberCase{"million_and_one", 1000001, "1u1"},
                    NumberCase{"truncated", 7.9, "7"}, NumberCase{"minus_fifteen", -15, "e"},
                    NumberCase{"minus_a_million", -1234567, "1u2sl4t5so7"},
                    NumberCase{"largest", 2147483647, "2v1sm7u4sq3t6sm7"},
                    NumberCase{"smallest", -2147483648.0, "2v1sm7u4sq3t6sm8"},
                    NumberCase{"zero", 0, ""}, NumberCase{"below_one", 0.99, ""},
                    NumberCase{"beyond_range", 3e9, ""}, NumberCase{"below_range", -3e9, ""},
                    NumberCase{"not_a_number", std::numeric_limits<double>::quiet_NaN(), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpeechTest, SpeakNumberArmsTheTimerOnceAndSetsTheVoice) {
  SpeakNumber('M', 42);
  SpeakNumber('M', 43);
  ASSERT_EQ(window_.sets.size(), 1u);
  EXPECT_EQ(window_.sets[0], (std::pair<UINT_PTR, UINT>{SPEECH_TIMER_ID, 100}));
  EXPECT_EQ(SpeechTimer, SPEECH_TIMER_ID);
  EXPECT_STREQ(SpeechPath, "/opt/tarvex/Sounds/SPEAKM__.WAV");
  EXPECT_EQ(QueuedTokens(), "m3") << "the later number replaces the earlier";
}

TEST_F(SpeechTest, AlertAloneDoesNotArmTheTimer) {
  SpeakNumber('F', 1234);
  SpeakAlert();
  EXPECT_EQ(SpeechQueue[0], ALERT_TOKEN);
  EXPECT_EQ(SpeechQueue[1], 0);
  EXPECT_EQ(SpeechQueueLen, 1);

  ResetSpeechState();
  window_.sets.clear();
  SpeakAlert();
  EXPECT_TRUE(window_.sets.empty());
  EXPECT_EQ(SpeechTimer, 0u);
  SpeakNumber('F', 5);  // replaces the waiting alert
  EXPECT_EQ(QueuedTokens(), "5");
}

TEST_F(SpeechTest, StartSpeakingArmsTheTimerAndQueuesTheAlert) {
  StartSpeaking();
  StartSpeaking();
  ASSERT_EQ(window_.sets.size(), 1u);
  EXPECT_EQ(window_.sets[0].first, SPEECH_TIMER_ID);
  EXPECT_EQ(SpeechQueue[0], ALERT_TOKEN);
  EXPECT_EQ(SpeechQueue[1], 0);
}

TEST_F(SpeechTest, StopSpeechTimerKillsOnlyARunningTimer) {
  StopSpeechTimer();
  EXPECT_TRUE(window_.kills.empty());
  SpeakNumber('F', 3);
  StopSpeechTimer();
  EXPECT_EQ(window_.kills, std::vector<UINT_PTR>{SPEECH_TIMER_ID});
  EXPECT_EQ(SpeechTimer, 0u);
}

TEST_F(SpeechTest, AFolderTooLongForThePathLeavesSpeechSilentAndSafe) {
  ResetSpeechState();
  const std::string folder = "/" + std::string(SPEECH_PATH_SIZE, 'x') + "/";
  EXPECT_FALSE(BuildSpeechPath(folder.c_str()));
  EXPECT_STREQ(SpeechPath, "");
  SpeakNumber('M', 21);
  EXPECT_EQ(QueuedTokens(), "k1");
  PlayNextSpeechToken();
  PlayNextSpeechToken();
  EXPECT_STREQ(SpeechPath, "") << "nothing written into an unbuilt path";
  EXPECT_EQ(SpeakingNumber, 0);
  EXPECT_EQ(SpeechTimer, 0u);
}

TEST_F(SpeechTest, PathThatJustFits) {
  // Folder, "Sounds/SPEAKF__.WAV" and the end marker fill the buffer exactly.
  const std::string folder =
      "/" + std::string(SPEECH_PATH_SIZE - std::string("Sounds/SPEAKF__.WAV").size() - 3, 'y') +
      "/";
  ASSERT_TRUE(BuildSpeechPath(folder.c_str()));
  EXPECT_EQ(SpeechPath[SpeechTokenPos - 1], 'F');
  EXPECT_EQ(std::string(SpeechPath).size(), std::size_t(SPEECH_PATH_SIZE - 1));
  EXPECT_FALSE(BuildSpeechPath((folder + "z").c_str()));
}

}  // namespace
