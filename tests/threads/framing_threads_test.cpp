// The reader thread cutting frames while the user-interface thread takes the
// posted messages and fires capture time-outs: every capture is parsed exactly
// once, with its own bytes, and every weight frame that is taken is whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/frame_recorder.h"

namespace {

using namespace std::chrono_literals;
using tarvex::test::Framing;
using tarvex::test::MakeProfile;

// Posts go into a queue as into a window's; the user-interface thread waits on it.
class PostingAssembler : public CFrameAssembler {
 public:
  bool NextMessage(std::pair<UINT, int>& msg, std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    if (!posted_cv_.wait_for(lock, wait, [&] { return !posted_.empty(); })) return false;
    msg = posted_.front();
    posted_.pop_front();
    return true;
  }

 protected:
  void HandOverFrame(UINT msg, int length_plus_one) override {
    std::lock_guard lock(mutex_);
    posted_.emplace_back(msg, length_plus_one);
    posted_cv_.notify_one();
  }
  void ArmCaptureTimeout(UINT) override {}

 private:
  std::mutex mutex_;
  std::condition_variable posted_cv_;
  std::deque<std::pair<UINT, int>> posted_;
};

std::string CaptureBytes(int id) {
  return "S" + std::to_string(id) + "/line a\r\nline b\r\n";
}

TEST(FramingThreads, EveryCaptureParsedExactlyOnceWithItsOwnBytes) {
  Framing f;
  f.start = "<";
  f.end = ">";
  f.min_len = 1;
  f.print_start = "S";
  f.print_end = "E";
  f.print_timeout = 5;
  const DevProfileBlock profile = MakeProfile(f);
  PostingAssembler a;

  constexpr int kCaptures = 3000;
  std::atomic<bool> reader_done{false};

  // Every third capture has no end character and ends only by the time-out, so
  // the reader waits for it before the next start, which would otherwise be
  // data of the same capture. Two weight frames of different lengths follow
  // each capture; every tenth capture comes in one block with the next one.
  std::thread reader([&] {
    for (int id = 0; id < kCaptures; ++id) {
      const bool ends = id % 3 != 0;
      std::string bytes = CaptureBytes(id) + (ends ? "E<w><ww>" : "");
      if (ends && id % 10 == 1 && id + 1 < kCaptures) {
        ++id;
        bytes += CaptureBytes(id) + "E<w><ww>";
      }
      // Two blocks, so the time-out can fall between them.
      const size_t cut = bytes.size() / 2;
      a.Assemble(profile, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(cut));
      a.Assemble(profile, reinterpret_cast<const BYTE*>(bytes.data() + cut),
                 static_cast<int>(bytes.size() - cut));
      if (!ends) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (true) {
          {
            CriticalSectionLock lock(a.FrameLock);
            if (a.FrameState != CFrameAssembler::CollectingCapture) break;
          }
          ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "capture " << id;
          std::this_thread::yield();
        }
        const std::string frames = "<w><ww>";
        a.Assemble(profile, reinterpret_cast<const BYTE*>(frames.data()), 7);
      }
    }
    reader_done = true;
  });

  // The user-interface thread: messages in order, time-outs when idle and now
  // and then between messages, and short stalls that let frames pile up.
  std::vector<std::string> captures;
  std::vector<std::string> bad;
  int weights = 0;
  auto take = [&](UINT msg, int n) {
    if (!a.TakeFrame(msg, n)) {
      // A capture that finds the queue full takes the place of the oldest
      // weight frame, whose message then finds nothing: allowed for weights
      // (the next one supersedes it), never for a capture.
      if (msg != WM_COMM_FRAME)
        bad.push_back("no frame for message " + std::to_string(msg) + "/" + std::to_string(n));
      return;
    }
    std::string bytes(reinterpret_cast<const char*>(a.FrameBuffer), static_cast<size_t>(n - 1));
    if (a.FrameBuffer[n - 1] != 0) bad.push_back("no NUL after " + bytes);
    if (msg == WM_COMM_FRAME) {
      ++weights;
      if (bytes != "<w>" && bytes != "<ww>") bad.push_back("weight " + bytes);
    } else {
      captures.push_back(bytes);
    }
  };
  auto time_out = [&] {
    const int n = a.TakeTimedOutCapture();
    if (n > 0) take(WM_COMM_PRINT_FRAME, n);
  };
  int handled = 0;
  std::pair<UINT, int> msg;
  while (true) {
    if (a.NextMessage(msg, 1ms)) {
      take(msg.first, msg.second);
      if (++handled % 7 == 0) time_out();
      if (handled % 500 == 0) std::this_thread::sleep_for(2ms);
    } else if (reader_done) {
      break;
    } else {
      time_out();
    }
  }
  reader.join();
  time_out();

  EXPECT_EQ(bad, std::vector<std::string>{});
  ASSERT_EQ(captures.size(), static_cast<size_t>(kCaptures));
  // Each once, each its own bytes: whole when its end character came first,
  // else cut by the time-out, never before its number. A capture cut by the
  // time-out goes straight to the parser and may pass one still waiting for
  // its message.
  int whole_ones = 0;
  std::vector<int> seen(kCaptures, 0);
  for (const std::string& got : captures) {
    const size_t slash = got.find('/');
    ASSERT_NE(slash, std::string::npos) << got;
    const int id = std::stoi(got.substr(1, slash - 1));
    ASSERT_TRUE(id >= 0 && id < kCaptures) << got;
    ++seen[static_cast<size_t>(id)];
    const std::string whole = CaptureBytes(id) + "E";
    EXPECT_EQ(whole.rfind(got, 0), 0u) << got;
    whole_ones += got == whole;
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), kCaptures) << "each capture exactly once";
  EXPECT_GT(whole_ones, kCaptures / 2);
  EXPECT_GT(weights, 0);
  EXPECT_EQ(a.TakeDroppedCaptures(), 0);
  EXPECT_EQ(a.QueuedFrames(), 0);
}

}  // namespace
