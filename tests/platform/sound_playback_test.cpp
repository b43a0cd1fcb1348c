// sndPlaySound and MessageBeep against the ALSA "file" plug-in writing into a
// FIFO that the test reads: the samples that reach the device are compared
// byte for byte, and holding the reader back keeps a sound "playing".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "platform/sound/sound.h"
#include "support/alsa_fifo_sink.h"
#include "support/temp_dir.h"
#include "support/wav_image.h"

namespace {

using namespace std::chrono_literals;
using tarvex::test::AlsaFifoSink;
using tarvex::test::Bytes;
using tarvex::test::PatternSamples;
using tarvex::test::PcmWav;
using tarvex::test::WaitUntil;

// Larger than a pipe and the device's buffer together, so a paused reader
// keeps the sound from ending.
constexpr std::size_t kLongSound = 400 * 1024;
// The default sound: 150 ms of 16-bit mono at 22050 Hz.
constexpr std::size_t kDefaultSoundBytes = 22050 * 150 / 1000 * 2;

class SoundPlayback : public testing::Test {
 protected:
  void SetUp() override {
    sink_ = std::make_unique<AlsaFifoSink>(dir_ / "device.fifo");
    SetSoundDevice(sink_->Device().c_str());
  }
  void TearDown() override {
    sndPlaySound(nullptr, 0);
    sink_->Resume();
    EXPECT_TRUE(WaitIdle());
    SetSoundDevice(nullptr);
  }

  std::string WriteWav(const std::string& name, const Bytes& samples, std::uint16_t channels = 1,
                       std::uint16_t bits = 16) {
    tarvex::test::WriteBytes(dir_ / name, PcmWav(samples, channels, 22050, bits));
    return (dir_ / name).string();
  }
  static bool WaitIdle() {
    return WaitUntil([] { return !SoundIsPlaying(); });
  }
  // Everything written, once the player is idle and the pipe is read empty.
  Bytes Drained() {
    sink_->Resume();
    EXPECT_TRUE(WaitIdle());
    EXPECT_TRUE(WaitUntil([&] { return sink_->Drained(); }));
    return sink_->Bytes();
  }

  tarvex::test::TempDir dir_;
  std::unique_ptr<AlsaFifoSink> sink_;
};

struct FormatCase {
  const char* name;
  std::uint16_t channels, bits;
};

class SoundFormats : public SoundPlayback, public testing::WithParamInterface<FormatCase> {};

TEST_P(SoundFormats, SamplesReachTheDeviceUnchanged) {
  const FormatCase& c = GetParam();
  const Bytes samples = PatternSamples(std::size_t(c.channels) * c.bits / 8 * 3000, 5);
  const std::string file = WriteWav("f.wav", samples, c.channels, c.bits);
  ASSERT_TRUE(sndPlaySound(file.c_str(), SND_SYNC));
  EXPECT_EQ(Drained(), samples);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SoundFormats,
                         testing::Values(FormatCase{"mono16", 1, 16}, FormatCase{"stereo16", 2, 16},
                                         FormatCase{"mono8", 1, 8}, FormatCase{"stereo24", 2, 24},
                                         FormatCase{"mono32", 1, 32}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundPlayback, AsyncReturnsAtOnceAndNoStopRefusesWhileBusy) {
  const Bytes first = PatternSamples(kLongSound, 1);
  const Bytes second = PatternSamples(4000, 2);
  const std::string a = WriteWav("a.wav", first);
  const std::string b = WriteWav("b.wav", second);
  sink_->Pause();

  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(sndPlaySound(a.c_str(), SND_ASYNC | SND_NOSTOP));
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            250ms);  // "at once", with room for a loaded machine
  EXPECT_TRUE(SoundIsPlaying());
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(SoundIsPlaying());
  EXPECT_FALSE(sndPlaySound(b.c_str(), SND_ASYNC | SND_NOSTOP));
  EXPECT_EQ(Drained(), first) << "the refused sound must not cut in";

  ASSERT_TRUE(sndPlaySound(b.c_str(), SND_ASYNC | SND_NOSTOP));
  Bytes both = first;
  both.insert(both.end(), second.begin(), second.end());
  EXPECT_EQ(Drained(), both);
}

TEST_F(SoundPlayback, WithoutNoStopANewSoundCutsTheOldOneOff) {
  const Bytes first = PatternSamples(kLongSound, 3);
  const Bytes second = PatternSamples(6000, 4);
  const std::string a = WriteWav("a.wav", first);
  const std::string b = WriteWav("b.wav", second);
  sink_->Pause();
  ASSERT_TRUE(sndPlaySound(a.c_str(), SND_ASYNC));
  std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(sndPlaySound(b.c_str(), SND_ASYNC));
  const Bytes out = Drained();
  ASSERT_GT(out.size(), second.size());
  const std::size_t cut = out.size() - second.size();
  EXPECT_LT(cut, first.size()) << "the first sound played to its end";
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + std::ptrdiff_t(cut), first.begin()));
  EXPECT_TRUE(std::equal(out.begin() + std::ptrdiff_t(cut), out.end(), second.begin()));
}

TEST_F(SoundPlayback, NullSoundStopsThePlayingOne) {
  const Bytes first = PatternSamples(kLongSound, 6);
  const std::string a = WriteWav("a.wav", first);
  sink_->Pause();
  ASSERT_TRUE(sndPlaySound(a.c_str(), SND_ASYNC));
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(sndPlaySound(nullptr, 0));
  const Bytes out = Drained();
  EXPECT_LT(out.size(), first.size());
  EXPECT_TRUE(std::equal(out.begin(), out.end(), first.begin()));
}

struct UnplayableCase {
  const char* name;
  Bytes content;  // empty: the file does not exist
};

class SoundUnplayable : public SoundPlayback, public testing::WithParamInterface<UnplayableCase> {};

TEST_P(SoundUnplayable, PlaysTheDefaultSoundUnlessForbidden) {
  const std::string file = (dir_ / "bad.wav").string();
  if (!GetParam().content.empty()) tarvex::test::WriteBytes(file, GetParam().content);

  EXPECT_FALSE(sndPlaySound(file.c_str(), SND_ASYNC | SND_NODEFAULT));
  EXPECT_FALSE(SoundIsPlaying());
  EXPECT_TRUE(sndPlaySound(file.c_str(), SND_SYNC));
  EXPECT_EQ(Drained().size(), kDefaultSoundBytes);
}

Bytes Truncated() {
  Bytes b = PcmWav(PatternSamples(100, 1));
  b.resize(30);
  return b;
}

INSTANTIATE_TEST_SUITE_P(Files, SoundUnplayable,
                         testing::Values(UnplayableCase{"missing", {}},
                                         UnplayableCase{"truncated_header", Truncated()},
                                         UnplayableCase{"not_a_wav", Bytes(200, 'z')},
                                         UnplayableCase{"compressed",
                                                        [] {
                                                          Bytes b = PcmWav(PatternSamples(64, 1));
                                                          b[20] = 2;  // ADPCM
                                                          return b;
                                                        }()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundPlayback, AFolderOrFifoIsNotOpenedAsASound) {
  // Opening a FIFO for reading would wait for a writer on the caller's thread.
  ASSERT_EQ(::mkfifo((dir_ / "pipe.wav").c_str(), 0600), 0);
  for (const auto& name : {dir_.path(), dir_ / "pipe.wav"}) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(sndPlaySound(name.c_str(), SND_ASYNC | SND_NODEFAULT)) << name;
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              250ms);  // "at once", with room for a loaded machine
  }
}

TEST_F(SoundPlayback, MessageBeepPlaysTheDefaultSound) {
  EXPECT_TRUE(MessageBeep(static_cast<UINT>(-1)));
  EXPECT_EQ(Drained().size(), kDefaultSoundBytes);
}

TEST(SoundDevice, AnUnknownDeviceFailsQuietly) {
  tarvex::test::TempDir dir;
  tarvex::test::WriteBytes(dir / "a.wav", PcmWav(PatternSamples(100, 1)));
  SetSoundDevice("no_such_tarvex_device");
  EXPECT_FALSE(sndPlaySound((dir / "a.wav").c_str(), SND_SYNC));
  EXPECT_TRUE(sndPlaySound((dir / "a.wav").c_str(), SND_ASYNC));
  EXPECT_TRUE(WaitUntil([] { return !SoundIsPlaying(); }));
  SetSoundDevice(nullptr);
}

}  // namespace

namespace {

// A device whose open never returns (here a FIFO nobody reads) must not keep
// the program from ending.
TEST(SoundShutdown, ADeviceThatHangsDoesNotHoldUpTheExit) {
  tarvex::test::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "nobody.fifo").c_str(), 0600), 0);
  tarvex::test::WriteBytes(dir / "a.wav", PcmWav(PatternSamples(100, 1)));
  const std::string device = "file:FILE=" + (dir / "nobody.fifo").string() + ",FORMAT=raw";
  // Earlier tests of this program started the player's thread: the child must
  // start afresh, not as a fork of a process with threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::alarm(5);  // a hang ends in SIGALRM instead of a zero exit
        SetSoundDevice(device.c_str());
        sndPlaySound((dir / "a.wav").c_str(), SND_ASYNC);
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (!SoundIsPlaying() && std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(1ms);
        std::exit(SoundIsPlaying() ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
