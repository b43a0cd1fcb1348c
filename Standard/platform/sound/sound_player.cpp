#include "sound_player.h"

#include <alsa/asoundlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace {

// alsa-lib prints its own complaints (no card, unknown device) to stderr; the
// sound call reports nothing, as the program expects of it.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

snd_pcm_format_t AlsaFormat(WavSampleFormat format) {
  switch (format) {
    case WavSampleFormat::U8:
      return SND_PCM_FORMAT_U8;
    case WavSampleFormat::S16:
      return SND_PCM_FORMAT_S16_LE;
    case WavSampleFormat::S24Packed:
      return SND_PCM_FORMAT_S24_3LE;
    case WavSampleFormat::S32:
      return SND_PCM_FORMAT_S32_LE;
    case WavSampleFormat::Float32:
      return SND_PCM_FORMAT_FLOAT_LE;
    case WavSampleFormat::Float64:
      return SND_PCM_FORMAT_FLOAT64_LE;
  }
  return SND_PCM_FORMAT_UNKNOWN;
}

constexpr unsigned kLatencyUs = 100000;
// Samples go to the device in pieces of at most this many milliseconds, so a
// sound that is cut off stops within about that time.
constexpr unsigned kPieceMs = 50;

}  // namespace

void CloseSoundJob(SoundJob& job) {
  if (job.fd >= 0) ::close(job.fd);
  job.fd = -1;
}

SoundPlayer& SoundPlayer::Instance() {
  static SoundPlayer player;
  return player;
}

SoundPlayer::~SoundPlayer() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    cut_ = true;
    if (has_pending_) CloseSoundJob(pending_);
    has_pending_ = false;
  }
  wake_.notify_all();
  if (!worker_.joinable()) return;
  // A device that never answers (a sound server that hangs in its open) must
  // not keep the program from ending: after a second the worker is left behind.
  std::unique_lock lock(mutex_);
  if (wake_.wait_for(lock, std::chrono::seconds(1), [&] { return worker_ended_; })) {
    lock.unlock();
    worker_.join();
  } else {
    worker_.detach();
  }
}

bool SoundPlayer::Busy() const {
  std::lock_guard lock(mutex_);
  return playing_ || has_pending_;
}

void SoundPlayer::SetDevice(std::string device) {
  std::lock_guard lock(mutex_);
  device_ = std::move(device);
}

bool SoundPlayer::Start(SoundJob job, bool refuse_while_busy, bool wait) {
  std::unique_lock lock(mutex_);
  if (quit_ || (refuse_while_busy && (playing_ || has_pending_))) {
    CloseSoundJob(job);
    return false;
  }
  if (has_pending_) CloseSoundJob(pending_);
  if (playing_) cut_ = true;
  pending_ = job;
  has_pending_ = true;
  const std::uint64_t generation = ++next_generation_;
  pending_generation_ = generation;
  if (!worker_.joinable()) {
    snd_lib_error_set_handler(QuietAlsaErrors);
    worker_ = std::thread(&SoundPlayer::Run, this);
  }
  wake_.notify_all();
  if (!wait) return true;
  wake_.wait(lock, [&] { return done_generation_ >= generation || quit_; });
  return done_generation_ == generation && last_played_whole_;
}

void SoundPlayer::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (has_pending_) {
      CloseSoundJob(pending_);
      has_pending_ = false;
      done_generation_ = pending_generation_;
      last_played_whole_ = false;
    }
    if (playing_) cut_ = true;
  }
  wake_.notify_all();
}

void SoundPlayer::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return quit_ || has_pending_; });
    if (quit_) {
      worker_ended_ = true;
      wake_.notify_all();
      return;
    }
    SoundJob job = pending_;
    const std::uint64_t generation = pending_generation_;
    const std::string device = device_;
    has_pending_ = false;
    playing_ = true;
    cut_ = false;
    lock.unlock();
    const bool whole = Play(job, device);
    CloseSoundJob(job);
    lock.lock();
    playing_ = false;
    // A job replaced while it waited was closed by its replacer; the numbers
    // still rise in order, so "done" covers it too.
    done_generation_ = std::max(done_generation_, generation);
    last_played_whole_ = whole;
    wake_.notify_all();
  }
}

bool SoundPlayer::Play(const SoundJob& job, const std::string& device) {
  const WavInfo& info = job.info;
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0) return false;
  if (snd_pcm_set_params(pcm, AlsaFormat(info.format), SND_PCM_ACCESS_RW_INTERLEAVED, info.channels,
                         info.sample_rate, 1, kLatencyUs) < 0) {
    snd_pcm_close(pcm);
    return false;
  }
  const std::uint64_t piece_frames =
      std::max<std::uint64_t>(1, std::min<std::uint64_t>(chunk_.size() / info.frame_bytes,
                                                         info.sample_rate * kPieceMs / 1000));
  bool ok = true;
  std::uint64_t done = 0;
  while (done < info.data_bytes && !cut_) {
    std::uint64_t want =
        std::min<std::uint64_t>(info.data_bytes - done, piece_frames * info.frame_bytes);
    const unsigned char* samples;
    if (job.fd >= 0) {
      ssize_t got =
          ::pread(job.fd, chunk_.data(), want, static_cast<off_t>(info.data_offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        ok = false;  // the file shrank or cannot be read any more
        break;
      }
      want = static_cast<std::uint64_t>(got) - static_cast<std::uint64_t>(got) % info.frame_bytes;
      if (want == 0) {
        ok = false;
        break;
      }
      samples = chunk_.data();
    } else {
      samples = job.memory + info.data_offset + done;
    }
    snd_pcm_uframes_t frames = want / info.frame_bytes;
    const unsigned char* p = samples;
    while (frames > 0) {
      snd_pcm_sframes_t written = snd_pcm_writei(pcm, p, frames);
      if (written < 0) {
        // An underrun or a suspend is recoverable; anything else ends the sound.
        if (snd_pcm_recover(pcm, static_cast<int>(written), 1) < 0) {
          ok = false;
          break;
        }
        continue;
      }
      p += static_cast<std::size_t>(written) * info.frame_bytes;
      frames -= static_cast<snd_pcm_uframes_t>(written);
    }
    if (!ok) break;
    done += want;
  }
  if (cut_) ok = false;
  if (ok)
    snd_pcm_drain(pcm);
  else
    snd_pcm_drop(pcm);
  snd_pcm_close(pcm);
  return ok;
}
