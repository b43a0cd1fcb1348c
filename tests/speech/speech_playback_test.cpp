// Spoken numbers played through the real sound call: word files in a
// program folder's "Sounds", the ALSA file plug-in writing into a FIFO, and
// the test standing in for the main frame's 100 ms timer.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "app/speech.h"
#include "platform/sound/sound.h"
#include "platform/sound/wav_file.h"
#include "platform/window/wnd.h"
#include "support/alsa_fifo_sink.h"
#include "support/temp_dir.h"
#include "support/wav_image.h"

namespace {

using namespace std::chrono_literals;
using tarvex::test::Bytes;
using tarvex::test::PatternSamples;
using tarvex::test::WaitUntil;

class TimerWindow : public CWnd {
 public:
  UINT_PTR SetTimer(UINT_PTR id, UINT, void*) override { return id; }
  BOOL KillTimer(UINT_PTR) override { return TRUE; }
};

class SpeechPlayback : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir_ / "Sounds");
    sink_ = std::make_unique<tarvex::test::AlsaFifoSink>(dir_ / "device.fifo");
    SetSoundDevice(sink_->Device().c_str());
    ResetSpeechState();
    ASSERT_TRUE(BuildSpeechPath(dir_.folder().c_str()));
    SetSpeechWindow(&window_);
  }
  void TearDown() override {
    SetSpeechWindow(nullptr);
    sndPlaySound(nullptr, 0);
    sink_->Resume();
    EXPECT_TRUE(WaitUntil([] { return !SoundIsPlaying(); }));
    SetSoundDevice(nullptr);
  }

  // A word file whose samples tell it apart from every other.
  Bytes AddWord(const std::string& file, std::size_t bytes = 2000) {
    Bytes samples = PatternSamples(bytes, static_cast<unsigned>(std::hash<std::string>{}(file)));
    tarvex::test::WriteBytes(dir_ / "Sounds" / file, tarvex::test::PcmWav(samples));
    return samples;
  }

  // What the main frame's OnTimer does at each tick, until the timer is killed.
  bool RunSpeechTimer() {
    return WaitUntil([] {
      if (SpeechQueue[SpeechQueuePos] != 0) PlayNextSpeechToken();
      return SpeechTimer == 0;
    });
  }

  // What reached the device once playback ended and the FIFO is read empty.
  Bytes Heard(std::size_t least = 0) {
    EXPECT_TRUE(WaitUntil([] { return !SoundIsPlaying(); }));
    WaitUntil([&] { return sink_->Bytes().size() >= least; });
    EXPECT_TRUE(WaitUntil([&] { return sink_->Drained(); }));
    return sink_->Bytes();
  }

  tarvex::test::TempDir dir_;
  std::unique_ptr<tarvex::test::AlsaFifoSink> sink_;
  TimerWindow window_;
};

TEST_F(SpeechPlayback, WordsPlayInOrderAndNoneIsCutOff) {
  Bytes expected;
  for (const char* word : {"SPEAKM_1.WAV", "SPEAKM_t.WAV", "SPEAKM_2.WAV", "SPEAKM_s.WAV",
                           "SPEAKM_l.WAV", "SPEAKM_4.WAV"}) {
    Bytes w = AddWord(word, 30000);
    expected.insert(expected.end(), w.begin(), w.end());
  }
  // Words take their time, as on a real device: each lasts many timer ticks.
  sink_->Throttle(1'000'000);
  SpeakNumber('M', 1234);
  ASSERT_TRUE(RunSpeechTimer());
  EXPECT_EQ(SpeakingNumber, 0);
  EXPECT_EQ(SpeechQueue[0], 0);
  EXPECT_EQ(SpeechQueuePos, 0);
  EXPECT_EQ(Heard(expected.size()), expected);
}

TEST_F(SpeechPlayback, ABusyDeviceKeepsTheTokenForTheNextTick) {
  const Bytes other = AddWord("other.wav", 400 * 1024);
  const Bytes seven = AddWord("SPEAKF_7.WAV");
  sink_->Pause();
  ASSERT_TRUE(sndPlaySound((dir_ / "Sounds" / "other.wav").c_str(), SND_ASYNC));
  SpeakNumber('F', 7);
  for (int tick = 0; tick < 3; ++tick) PlayNextSpeechToken();
  EXPECT_EQ(SpeechQueuePos, 0);
  EXPECT_EQ(SpeechQueue[0], WORD('7'));
  EXPECT_EQ(SpeakingNumber, 1);
  EXPECT_EQ(SpeechTimer, SPEECH_TIMER_ID);

  sink_->Resume();
  ASSERT_TRUE(RunSpeechTimer());
  Bytes expected = other;
  expected.insert(expected.end(), seven.begin(), seven.end());
  EXPECT_EQ(Heard(expected.size()), expected);
}

TEST_F(SpeechPlayback, TheAlertPlaysInTheLastVoiceUsed) {
  AddWord("SPEAKFAM.WAV");
  const Bytes alert = AddWord("SPEAKMAM.WAV");
  SpeakNumber('M', 0);  // sets the voice, queues nothing
  StartSpeaking();
  ASSERT_TRUE(RunSpeechTimer());
  EXPECT_EQ(Heard(alert.size()), alert);
}

TEST_F(SpeechPlayback, AMissingWordPlaysTheDefaultSoundAndGoesOn) {
  const Bytes unit = AddWord("SPEAKF_2.WAV");
  SpeakNumber('F', 22);  // "k" (twenty) has no file
  ASSERT_TRUE(RunSpeechTimer());
  const Bytes out = Heard(unit.size() + 1);
  ASSERT_GT(out.size(), unit.size());
  EXPECT_TRUE(std::equal(unit.begin(), unit.end(), out.end() - std::ptrdiff_t(unit.size())));
}

TEST_F(SpeechPlayback, ZeroLeavesTheTimerTickingWithoutEffect) {
  SpeakNumber('F', 0);
  for (int tick = 0; tick < 5; ++tick)
    if (SpeechQueue[SpeechQueuePos] != 0) PlayNextSpeechToken();
  PlayNextSpeechToken();  // even when called, an empty queue plays nothing
  EXPECT_EQ(SpeechTimer, SPEECH_TIMER_ID);
  EXPECT_EQ(SpeakingNumber, 1);
  EXPECT_TRUE(Heard().empty());
}

// The recordings made at build time: one per word token, for both voices.
TEST(SpeechRecordings, EveryTokenHasAPlayableWordInBothVoices) {
  const std::filesystem::path sounds = std::filesystem::path(TARVEX_BINARY_DIR) / "Sounds";
  if (!std::filesystem::exists(sounds))
    GTEST_SKIP() << "no " << sounds << ": espeak-ng was not installed at configure time";
  for (char voice : {'F', 'M'}) {
    for (std::string token : {"AM", "_1", "_2", "_3", "_4", "_5", "_6", "_7", "_8", "_9", "_s",
                              "_j", "_a", "_b", "_c", "_d", "_e", "_f", "_g", "_h", "_i", "_k",
                              "_l", "_m", "_n", "_o", "_p", "_q", "_r", "_t", "_u", "_v"}) {
      const std::string name = std::string("SPEAK") + voice + token + ".WAV";
      const Bytes file = tarvex::test::ReadBytes(sounds / name);
      WavMemorySource source(file.data(), file.size());
      WavInfo info;
      EXPECT_EQ(ParseWav(source, info), WavError::None) << name;
      EXPECT_GT(info.data_bytes, 1000u) << name;
    }
  }
}

}  // namespace
