// The capture time-out on the user-interface thread against the reader thread
// that keeps feeding the assembler: every capture is handed on exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/frame_recorder.h"

namespace {

using tarvex::test::Framing;
using tarvex::test::MakeProfile;
using tarvex::test::RecordingAssembler;

TEST(FramingThreads, EveryCaptureReachesTheParserExactlyOnce) {
  Framing f;
  f.start = "<";
  f.end = ">";
  f.min_len = 1;
  f.print_start = "S";
  f.print_end = "E";
  f.print_timeout = 5;
  const DevProfileBlock profile = MakeProfile(f);
  RecordingAssembler a;

  constexpr int kCaptures = 3000;
  std::atomic<bool> reader_done{false};
  std::atomic<int> timeouts_fired{0};

  // Captures numbered in their first bytes; every third one has no end
  // character and ends only by the time-out, so the reader waits for it before
  // the next start, which would otherwise be data of the same capture. Weight
  // frames in between must pass untouched.
  std::thread reader([&] {
    for (int id = 0; id < kCaptures; ++id) {
      const std::string head = "S" + std::to_string(id) + "/";
      const std::string body = "line a\r\nline b\r\n";
      const bool ends = id % 3 != 0;
      std::string bytes = head + body + (ends ? "E<w>" : "");
      // Fed in two blocks so the time-out can fall between them.
      const size_t cut = head.size() + body.size() / 2;
      a.Assemble(profile, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(cut));
      a.Assemble(profile, reinterpret_cast<const BYTE*>(bytes.data() + cut),
                 static_cast<int>(bytes.size() - cut));
      if (!ends) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (true) {
          {
            CriticalSectionLock lock(a.FrameLock);
            if (a.FrameState != CFrameAssembler::CollectingCapture) break;
          }
          ASSERT_LT(std::chrono::steady_clock::now(), deadline)
              << "capture " << id << " never ended";
          std::this_thread::yield();
        }
        const std::string frame = "<w>";
        a.Assemble(profile, reinterpret_cast<const BYTE*>(frame.data()), 3);
      }
    }
    reader_done = true;
  });

  while (!reader_done) {
    a.TimeOut();
    timeouts_fired.fetch_add(1, std::memory_order_relaxed);
    std::this_thread::yield();
  }
  reader.join();
  a.TimeOut();

  EXPECT_FALSE(a.bad_terminator);
  std::vector<int> ids;
  int frames = 0;
  int captures = 0;
  for (const std::string& e : a.Take()) {
    if (e[0] == 'T') continue;
    if (e[0] == 'F') {
      // A weight frame is either whole or, when the time-out cut its capture
      // before the end character, follows the dropped rest of that capture.
      EXPECT_EQ(e, "F:<w>");
      ++frames;
      continue;
    }
    ASSERT_TRUE(e[0] == 'P' || e[0] == 'C') << e;
    ASSERT_EQ(e.substr(2, 1), "S") << e;
    ++captures;
    // A time-out may cut a capture before its number has arrived.
    if (e.size() > 3 && std::isdigit(static_cast<unsigned char>(e[3]))) {
      ids.push_back(std::stoi(e.substr(3)));
    }
  }
  EXPECT_EQ(captures, kCaptures);
  // Numbers that did arrive come once each, in order.
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  EXPECT_EQ(frames, kCaptures);
  EXPECT_GT(timeouts_fired.load(), 0);
}

}  // namespace
