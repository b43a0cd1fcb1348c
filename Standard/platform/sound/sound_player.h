// The one playback worker behind sndPlaySound: a thread that streams one sound
// at a time to the ALSA device, so callers on the user-interface thread never
// wait for the device.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "wav_file.h"

struct SoundJob {
  int fd = -1;  // the WAV file, owned by the job; -1 when the samples lie in memory
  const unsigned char* memory = nullptr;  // start of the image that data_offset counts from
  WavInfo info;
};

class SoundPlayer {
 public:
  static SoundPlayer& Instance();
  ~SoundPlayer();

  // Hands `job` to the worker; the job's file then belongs to the player. With
  // `refuse_while_busy` a sound that plays (or waits to) makes this return false
  // and the job is closed; otherwise that sound is cut off. With `wait` the call
  // returns once the sound has been played, true when it was played to its end.
  bool Start(SoundJob job, bool refuse_while_busy, bool wait);
  // Cuts off the sound that plays and drops one that waits.
  void Stop();
  bool Busy() const;
  void SetDevice(std::string device);

 private:
  SoundPlayer() = default;
  void Run();
  // Streams the job to the device; true when every sample reached it.
  bool Play(const SoundJob& job, const std::string& device);

  mutable std::mutex mutex_;
  std::condition_variable wake_;  // worker: a job or quit; callers: a job done
  std::thread worker_;
  std::string device_ = "default";
  SoundJob pending_;
  bool has_pending_ = false;
  bool playing_ = false;
  bool quit_ = false;
  bool worker_ended_ = false;
  std::uint64_t next_generation_ = 0;  // number given to the next job
  std::uint64_t pending_generation_ = 0;
  std::uint64_t done_generation_ = 0;  // every job up to this one has ended
  bool last_played_whole_ = false;     // outcome of job done_generation_
  std::atomic<bool> cut_{false};       // the playing sound is to stop now
  // Worker-only: one chunk of samples read from the file.
  std::array<unsigned char, 16384> chunk_{};
};

void CloseSoundJob(SoundJob& job);
