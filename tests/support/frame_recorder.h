// A frame assembler that records what it hands over, and a compact way to
// write the framing fields of a device profile.
#pragma once

#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "indicator/tessmarkdoc.h"

namespace tarvex::test {

// Framing fields only; characters given as raw bytes.
struct Framing {
  std::string start = "\n";
  std::string end = "\r";
  int min_len = 4;
  int max_len = 24;
  std::string print_start;
  std::string print_end;
  int print_timeout = 0;
};

inline DevProfileBlock MakeProfile(const Framing& f) {
  DevProfileBlock p;
  auto fill = [](BYTE* dst, const std::string& s) {
    std::memcpy(dst, s.data(), s.size());
    return static_cast<int>(s.size());
  };
  p.StartLen = fill(p.StartChars, f.start);
  p.EndLen = fill(p.EndChars, f.end);
  p.MinLen = static_cast<SHORT>(f.min_len);
  p.MaxLen = static_cast<SHORT>(f.max_len);
  p.PrintStartLen = static_cast<SHORT>(fill(p.PrintStart, f.print_start));
  p.PrintEndLen = static_cast<SHORT>(fill(p.PrintEnd, f.print_end));
  p.PrintTimeout = static_cast<SHORT>(f.print_timeout);
  return p;
}

// Every hand-over as text: "F:<bytes>" a weight frame, "P:<bytes>" a capture
// ended by its end character, "C:<bytes>" a capture ended by the time-out,
// "T:<ms>" the time-out armed, "X:<length + 1>" a message that found no frame.
// The bytes are those the parsers' take leaves in FrameBuffer up to the handed
// length + 1, which must end in the NUL.
class RecordingAssembler : public CFrameAssembler {
 public:
  using CFrameAssembler::Assemble;
  // All of `bytes` as one block from the line.
  void Assemble(const DevProfileBlock& profile, const std::string& bytes) {
    Assemble(profile, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()));
  }

  // The capture time-out as the document runs it, with the take of the direct
  // call that follows.
  void TimeOut() {
    // One step, as on the user-interface thread: no take of another thread
    // comes between the time-out and its direct call.
    CriticalSectionLock frame_lock(FrameLock);
    const int n = TakeTimedOutCapture();
    if (n > 0) TakeAndRecord(WM_COMM_PRINT_FRAME, n, 'C');
  }

  // The messages held back while take_at_once is false, taken in the order
  // they were posted, as the user-interface thread would once it runs again.
  void Deliver() {
    std::vector<std::pair<UINT, int>> posted;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      posted.swap(pending_);
    }
    for (const auto& [msg, n] : posted) TakeAndRecord(msg, n, msg == WM_COMM_FRAME ? 'F' : 'P');
  }

  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::move(events_);
  }

  // Each message is taken (and a capture marks the document idle, as its
  // parser does) as soon as it is posted; false holds the messages back for
  // Deliver, a user-interface thread that is busy.
  bool take_at_once = true;
  bool bad_terminator = false;
  int longest = 0;

 protected:
  void HandOverFrame(UINT msg, int length_plus_one) override {
    if (take_at_once) {
      TakeAndRecord(msg, length_plus_one, msg == WM_COMM_FRAME ? 'F' : 'P');
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.emplace_back(msg, length_plus_one);
  }
  void ArmCaptureTimeout(UINT period_ms) override {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back("T:" + std::to_string(period_ms));
  }

 private:
  void TakeAndRecord(UINT msg, int length_plus_one, char kind) {
    // FrameBuffer stays still until it is read.
    CriticalSectionLock frame_lock(FrameLock);
    const bool taken = TakeFrame(msg, length_plus_one);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!taken) {
      events_.push_back("X:" + std::to_string(length_plus_one));
      return;
    }
    if (length_plus_one < 1 || length_plus_one > kBufferSize ||
        FrameBuffer[length_plus_one - 1] != 0) {
      bad_terminator = true;
      return;
    }
    if (length_plus_one - 1 > longest) longest = length_plus_one - 1;
    if (kind != 'F') CaptureIdle = 1;
    events_.push_back(std::string(1, kind) + ":" +
                      std::string(reinterpret_cast<const char*>(FrameBuffer), length_plus_one - 1));
  }

  std::mutex mutex_;
  std::vector<std::pair<UINT, int>> pending_;
  std::vector<std::string> events_;
};

}  // namespace tarvex::test
