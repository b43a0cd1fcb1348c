#include "sound.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "../core/plain_file.h"
#include "sound_player.h"
#include "wav_file.h"

namespace {

class FdWavSource : public WavSource {
 public:
  FdWavSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  std::size_t ReadAt(std::uint64_t offset, void* buf, std::size_t count) override {
    for (;;) {
      ssize_t got = ::pread(fd_, buf, count, static_cast<off_t>(offset));
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) return 0;
    }
  }
  std::uint64_t Size() const override { return size_; }

 private:
  int fd_;
  std::uint64_t size_;
};

// Only regular files: opening a FIFO or a device could block the caller, which
// is the user-interface thread.
bool OpenWavJob(const char* name, SoundJob& job) {
  int error = 0;
  int fd = OpenPlainFile(name, O_RDONLY, 0, &error);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return false;
  }
  FdWavSource source(fd, static_cast<std::uint64_t>(st.st_size));
  if (ParseWav(source, job.info) != WavError::None) {
    ::close(fd);
    return false;
  }
  job.fd = fd;
  return true;
}

// The default sound, played in place of a file that cannot be played and for
// the warning beeps: a short 880 Hz tone, faded in and out so it does not click.
SoundJob DefaultSoundJob() {
  constexpr unsigned kRate = 22050;
  constexpr unsigned kFrames = kRate * 150 / 1000;
  constexpr unsigned kFade = kRate * 8 / 1000;
  static const std::vector<unsigned char> image = [] {
    std::vector<unsigned char> bytes(kFrames * 2);
    for (unsigned i = 0; i < kFrames; ++i) {
      double gain = std::min({1.0, double(i) / kFade, double(kFrames - i) / kFade});
      double v = 0.3 * gain * std::sin(2 * std::numbers::pi * 880.0 * i / kRate);
      auto s = static_cast<std::int16_t>(std::lround(v * 32767));
      bytes[2 * i] = static_cast<unsigned char>(s & 0xFF);
      bytes[2 * i + 1] = static_cast<unsigned char>((s >> 8) & 0xFF);
    }
    return bytes;
  }();
  SoundJob job;
  job.memory = image.data();
  job.info.format = WavSampleFormat::S16;
  job.info.channels = 1;
  job.info.sample_rate = kRate;
  job.info.frame_bytes = 2;
  job.info.data_offset = 0;
  job.info.data_bytes = image.size();
  return job;
}

}  // namespace

BOOL sndPlaySound(const char* sound, UINT flags) {
  SoundPlayer& player = SoundPlayer::Instance();
  if (!sound) {
    player.Stop();
    return TRUE;
  }
  const bool no_stop = flags & SND_NOSTOP;
  // Refuse before touching the file: the speech timer asks every 100 ms.
  if (no_stop && player.Busy()) return FALSE;
  SoundJob job;
  if (!OpenWavJob(sound, job)) {
    if (flags & SND_NODEFAULT) return FALSE;
    job = DefaultSoundJob();
  }
  return player.Start(job, no_stop, !(flags & SND_ASYNC)) ? TRUE : FALSE;
}

BOOL MessageBeep(UINT type) {
  (void)type;
  return SoundPlayer::Instance().Start(DefaultSoundJob(), false, false) ? TRUE : FALSE;
}

void SetSoundDevice(const char* alsa_device) {
  SoundPlayer::Instance().SetDevice(alsa_device && *alsa_device ? alsa_device : "default");
}

bool SoundIsPlaying() {
  return SoundPlayer::Instance().Busy();
}
