// Spoken numbers through the real main frame: its speech path points at the
// recordings made at build time beside the program, its 100 ms timer plays
// them one by one into an ALSA FIFO device, and closing it stops the timer.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "app/mainfrm.h"
#include "app/speech.h"
#include "platform/sound/sound.h"
#include "platform/sound/wav_file.h"
#include "platform/window/winapp.h"
#include "support/alsa_fifo_sink.h"
#include "support/event_loop.h"
#include "support/main_frame_fixture.h"
#include "support/message_box_recorder.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<unsigned char>;
namespace fs = std::filesystem;

// The samples of a recording, as the device receives them.
Bytes Samples(const fs::path& wav) {
  const Bytes file = tarvex::test::ReadBytes(wav);
  WavMemorySource source(file.data(), file.size());
  WavInfo info;
  if (ParseWav(source, info) != WavError::None) return {};
  return Bytes(file.begin() + static_cast<std::ptrdiff_t>(info.data_offset),
               file.begin() + static_cast<std::ptrdiff_t>(info.data_offset + info.data_bytes));
}

class SpeechTimerTest : public tarvex::test::MainFrameFixture<CWinApp> {
 protected:
  void SetUp() override {
    if (!fs::exists(sounds_))
      GTEST_SKIP() << "no " << sounds_ << ": espeak-ng was not installed at configure time";
    sink_ = std::make_unique<tarvex::test::AlsaFifoSink>(dir_ / "device.fifo");
    SetSoundDevice(sink_->Device().c_str());
    ASSERT_NO_FATAL_FAILURE(CreateMainFrame());
    frame_->ShowWindow(SW_HIDE);
  }
  void TearDown() override {
    MainFrameFixture::TearDown();
    SetSoundDevice(nullptr);
  }

  const fs::path sounds_ = fs::path(TARVEX_BINARY_DIR) / "Sounds";
  tarvex::test::TempDir dir_;
  std::unique_ptr<tarvex::test::AlsaFifoSink> sink_;
};

TEST_F(SpeechTimerTest, TheFrameSpeaksANumberWordByWordFromItsSoundsFolder) {
  EXPECT_EQ(fs::path(SpeechPath), sounds_ / "SPEAKF__.WAV");
  Bytes expected;
  for (const char* word : {"SPEAKM_2.WAV", "SPEAKM_s.WAV", "SPEAKM_e.WAV"}) {
    Bytes w = Samples(sounds_ / word);
    ASSERT_FALSE(w.empty()) << word;
    expected.insert(expected.end(), w.begin(), w.end());
  }
  SpeakNumber('M', 215.4);
  EXPECT_EQ(SpeechTimer, SPEECH_TIMER_ID);
  ASSERT_TRUE(tarvex::test::PumpUntil([] { return SpeechTimer == 0; }));
  EXPECT_EQ(SpeakingNumber, 0);
  ASSERT_TRUE(tarvex::test::PumpUntil([&] { return sink_->Bytes().size() >= expected.size(); }));
  EXPECT_EQ(sink_->Bytes(), expected);
}

TEST_F(SpeechTimerTest, ClosingTheFrameStopsTheSpeechTimer) {
  StartSpeaking();
  ASSERT_EQ(SpeechTimer, SPEECH_TIMER_ID);
  tarvex::test::MessageBoxRecorder yes(IDYES);
  frame_->SendMessage(WM_CLOSE);
  app_.m_pMainWnd = nullptr;
  EXPECT_EQ(SpeechTimer, 0u);
}

}  // namespace
