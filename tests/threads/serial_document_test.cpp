// A serial indicator document on a pseudo-terminal, with its real reader
// thread and its view on a test event loop: opening and its failures, line
// settings, frames, modem lines, writes, hang-up, and the latency and idle
// cost of the reader thread.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/tessmarkview.h"
#include "indicator/comm.h"
#include "indicator/tessmarkdoc.h"
#include "platform/sound/sound.h"
#include "support/frame_recorder.h"
#include "support/indicator_simulator.h"
#include "support/message_box_recorder.h"
#include "support/poll_loop.h"
#include "support/pty_modem_lines.h"
#include "support/pty_pair.h"
#include "support/sanitized.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using tarvex::test::PtyPair;

// The view records the frames handed to it and when each was posted.
class RecordingView : public CTessmarkView {
 public:
  BOOL PostMessage(UINT msg, WPARAM wp, LPARAM lp) override {
    if (msg == WM_COMM_FRAME || msg == WM_COMM_PRINT_FRAME) {
      std::lock_guard lock(mutex_);
      ++posted_frames_;
      last_post_ = Clock::now();
      changed_.notify_all();
    }
    return CTessmarkView::PostMessage(msg, wp, lp);
  }

  // Waits until more than `seen` frames were posted; the time of the last post.
  bool WaitForPost(std::uint64_t seen, std::chrono::milliseconds limit, Clock::time_point* when) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, limit, [&] { return posted_frames_ > seen; })) return false;
    if (when) *when = last_post_;
    return true;
  }
  std::uint64_t posted() {
    std::lock_guard lock(mutex_);
    return posted_frames_;
  }

  std::vector<std::string> handed;  // "F:" weight frames, "P:" print captures, as parsed

 protected:
  void Perform(ViewCall call, WPARAM arg) override {
    if (call == ViewCall::OnDataFrame || call == ViewCall::CommReceivePrt) {
      CTessmarkDoc* doc = GetDocument();
      const bool weight = call == ViewCall::OnDataFrame;
      const bool taken =
          doc->TakeFrame(weight ? WM_COMM_FRAME : WM_COMM_PRINT_FRAME, static_cast<int>(arg));
      handed.push_back((taken ? weight ? "F:" : "P:" : "X:") +
                       std::string(reinterpret_cast<const char*>(doc->FrameBuffer), arg - 1));
      return;
    }
    CTessmarkView::Perform(call, arg);
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t posted_frames_ = 0;
  Clock::time_point last_post_;
};

// One serial indicator document with its view on a PollLoop, on its own pty.
struct SerialIndicator {
  SerialIndicator() {
    ::setenv("TARVEX_COMMON_APPDATA", folder.path().c_str(), 1);
    view.SetHost(&loop);
    doc.AddView(&view);
    doc.Settings.Port = pty.slave_path().c_str();
    doc.ProfileBlock = tarvex::test::MakeProfile(tarvex::test::Framing{});
  }
  ~SerialIndicator() {
    // As the document's destructor does: the reader thread stops with the port.
    delete doc.Comm;
    doc.Comm = nullptr;
    doc.RemoveView(&view);
    loop.Forget(&view);
  }
  // Opens the port as StartCommunications does for a serial indicator.
  bool Start() {
    doc.OpenSerialPort();
    if (!doc.Comm) return false;
    doc.ConfigurePort();
    return true;
  }
  std::string Log() const { return view.LogCtrl.GetText(); }
  DWORD ThreadExitCode() const {
    DWORD code = 0;
    GetExitCodeThread(doc.Comm->ThreadHandle, &code);
    return code;
  }

  tarvex::test::TempDir folder;
  PtyPair pty;
  tarvex::test::PollLoop loop{100};
  CTessmarkDoc doc;
  RecordingView view;
};

termios Attributes(int fd) {
  termios tio{};
  EXPECT_EQ(::tcgetattr(fd, &tio), 0);
  return tio;
}

// --- opening ---------------------------------------------------------------------------

TEST(SerialDocumentOpen, FramesFromTheIndicatorReachTheView) {
  SerialIndicator ind;
  ASSERT_TRUE(ind.Start());
  ASSERT_TRUE(ind.pty.Write("noise\n  1234        k\r\n  12"));
  EXPECT_TRUE(ind.loop.RunUntil([&] { return ind.view.handed.size() == 1; }, 2s));
  ASSERT_TRUE(ind.pty.Write("35        k\r"));
  EXPECT_TRUE(ind.loop.RunUntil([&] { return ind.view.handed.size() == 2; }, 2s));
  EXPECT_EQ(ind.view.handed,
            (std::vector<std::string>{"F:\n  1234        k\r", "F:\n  1235        k\r"}));
}

TEST(SerialDocumentOpen, FramesOfOneWriteEachReachTheViewWithTheirOwnBytes) {
  SerialIndicator ind;
  ind.doc.ProfileBlock.PrintStart[0] = 0x02;
  ind.doc.ProfileBlock.PrintStartLen = 1;
  ind.doc.ProfileBlock.PrintEnd[0] = 0x03;
  ind.doc.ProfileBlock.PrintEndLen = 1;
  ASSERT_TRUE(ind.Start());
  // All of it is cut on the reader thread before the test's loop takes any.
  const std::vector<std::string> want = {"F:\n  1234.5\r", "P:\x02TICKET 1\r\n\x03",
                                         "F:\n  12 kg\r", "P:\x02T2\x03", "F:\n 9.0\r"};
  std::string bytes;
  for (const std::string& w : want) bytes += w.substr(2);
  ASSERT_TRUE(ind.pty.Write(bytes));
  ASSERT_TRUE(ind.view.WaitForPost(want.size() - 1, 2s, nullptr));
  EXPECT_TRUE(ind.loop.RunUntil([&] { return ind.view.handed.size() == want.size(); }, 2s));
  EXPECT_EQ(ind.view.handed, want);
}

struct OpenFailureCase {
  const char* what;
  int error;  // the system's message for it ends the box, in the user's language
};

class SerialDocumentOpenFailure : public testing::TestWithParam<OpenFailureCase> {};

TEST_P(SerialDocumentOpenFailure, OneMessageBoxAndNoPort) {
  SerialIndicator ind;
  std::unique_ptr<CComm> holder;
  std::string port;
  const std::string what = GetParam().what;
  if (what == "missing") {
    port = (ind.folder / "ttyGone").string();
  } else if (what == "com_name") {
    port = "COM99";  // through the device namespace to /dev/ttyS98, which no machine has
  } else {
    port = ind.pty.slave_path();
    holder = std::make_unique<CComm>(port.c_str());
    ASSERT_TRUE(holder->IsOpen());
  }
  ind.doc.Settings.Port = port.c_str();
  tarvex::test::MessageBoxRecorder boxes;
  EXPECT_FALSE(ind.Start());
  auto calls = boxes.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].text.str(), "Communications error starting port: " + port + "\r\n" +
                                     std::strerror(GetParam().error));
  EXPECT_EQ(calls[0].Icon(), MB_ICONEXCLAMATION);
  EXPECT_EQ(ind.doc.Comm, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Ports, SerialDocumentOpenFailure,
                         testing::Values(OpenFailureCase{"missing", ENOENT},
                                         OpenFailureCase{"com_name", ENOENT},
                                         OpenFailureCase{"busy", EBUSY}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(SerialDocumentOpen, OnDemandProfileArmsThePollTimer) {
  SerialIndicator ind;
  ind.doc.ProfileBlock.OnDemand = 1;
  ind.doc.ProfileBlock.PollInterval = 250;
  ASSERT_TRUE(ind.Start());
  EXPECT_TRUE(ind.loop.TimerArmed(&ind.view, TIMER_POLL));
}

// --- line settings ----------------------------------------------------------------------

struct LineCase {
  int baud;
  BYTE parity;
  BYTE data_bits;
  BYTE stop_code;
  speed_t speed;
  bool two_stop_bits;
  bool odd;
  const char* title_line;  // what the title shows after the port text
};

void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.title_line;
}

class SerialDocumentLine : public testing::TestWithParam<LineCase> {};

TEST_P(SerialDocumentLine, SettingsReachThePortAndTheTitle) {
  const LineCase& c = GetParam();
  SerialIndicator ind;
  ind.doc.Settings.Baud = c.baud;
  ind.doc.Settings.Parity = c.parity;
  ind.doc.Settings.DataBits = c.data_bits;
  ind.doc.Settings.StopBits = c.stop_code;
  ASSERT_TRUE(ind.Start());
  termios tio = Attributes(ind.pty.slave());
  EXPECT_EQ(::cfgetospeed(&tio), c.speed);
  EXPECT_EQ(static_cast<bool>(tio.c_cflag & CSTOPB), c.two_stop_bits);
  EXPECT_EQ(static_cast<bool>(tio.c_cflag & PARODD), c.odd);
  std::string title = ind.doc.GetTitle().str();
  EXPECT_NE(title.find(ind.pty.slave_path() + " - " + c.title_line), std::string::npos) << title;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SerialDocumentLine,
    testing::Values(LineCase{9600, 0, 8, 10, B9600, false, false, "9600,N,8,1"},
                    LineCase{19200, 2, 7, 20, B19200, true, false, "19200,E,7,2"},
                    LineCase{4800, 1, 8, 15, B4800, false, true, "4800,O,8,1.5"},
                    LineCase{2400, 3, 8, 10, B2400, false, false, "2400,X,8,1"},
                    // Outside the speed table: set through the arbitrary-rate code (BOTHER).
                    LineCase{56700, 0, 8, 10, 0010000, false, false, "56700,N,8,1"}));

TEST(SerialDocumentLineRefused, KeepsThePreviousLineAndLogsWhy) {
  SerialIndicator ind;
  ind.doc.Settings.Baud = 0;  // a rate no line runs at
  ASSERT_TRUE(ind.Start());
  termios tio = Attributes(ind.pty.slave());
  EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B9600));
  EXPECT_NE(ind.Log().find("Port " + ind.pty.slave_path() +
                           " refused its line settings: Invalid argument"),
            std::string::npos)
      << ind.Log();
}

// --- modem lines ----------------------------------------------------------------------

TEST(SerialDocumentModem, TitleFollowsTheLines) {
  tarvex::test::ScopedModemLines lines(MS_CTS_ON | MS_DSR_ON);
  SerialIndicator ind;
  ASSERT_TRUE(ind.Start());
  auto title_ends = [&](const std::string& tail) {
    const std::string title = ind.doc.GetTitle().str();
    return title.size() >= tail.size() && title.ends_with(tail);
  };
  EXPECT_TRUE(ind.loop.RunUntil([&] { return title_ends("1  CTS DSR"); }, 2s))
      << ind.doc.GetTitle().str();
  lines.Set(MS_CTS_ON);  // DSR drops
  EXPECT_TRUE(ind.loop.RunUntil([&] { return title_ends("1  CTS"); }, 2s))
      << ind.doc.GetTitle().str();
  // RING is not among the events the reader waits for; the next change shows it.
  lines.Set(MS_CTS_ON | MS_RING_ON);
  ind.loop.RunFor(100ms);
  EXPECT_TRUE(title_ends("1  CTS")) << ind.doc.GetTitle().str();
  lines.Set(MS_CTS_ON | MS_RING_ON | MS_RLSD_ON);
  EXPECT_TRUE(ind.loop.RunUntil([&] { return title_ends("1  CTS RING CD"); }, 2s))
      << ind.doc.GetTitle().str();
}

// --- writing --------------------------------------------------------------------------

TEST(SerialDocumentWrite, WholeWriteReachesTheIndicator) {
  SerialIndicator ind;
  ASSERT_TRUE(ind.Start());
  const std::string request = "\nW\r";
  EXPECT_TRUE(ind.doc.WritePort(request.data(), static_cast<int>(request.size())));
  EXPECT_EQ(ind.pty.Read(request.size(), 1s), request);
}

class SerialDocumentWriteFailure : public testing::TestWithParam<bool> {};

TEST_P(SerialDocumentWriteFailure, BeepsAndSaysSo) {
  const bool with_port = GetParam();
  SerialIndicator ind;
  if (with_port) {
    ASSERT_TRUE(ind.Start());
  }
  // The beep's samples go to a file instead of a sound card.
  const std::string sink = (ind.folder / "beep.raw").string();
  SetSoundDevice(("file:FILE=" + sink + ",FORMAT=raw").c_str());
  // Far more than a pty holds, and nobody reads the indicator's side: the
  // write time-out (1000 ms) ends the write short.
  std::vector<char> bytes(with_port ? (1 << 20) : 3, 'x');
  EXPECT_FALSE(ind.doc.WritePort(bytes.data(), static_cast<int>(bytes.size())));
  EXPECT_TRUE(tarvex::test::WaitUntil(
      [&] {
        std::ifstream in(sink, std::ios::binary | std::ios::ate);
        return in && in.tellg() > 0;
      },
      5s))
      << "no beep was played";
  tarvex::test::WaitUntil([] { return !SoundIsPlaying(); }, 5s);
  SetSoundDevice(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Ports, SerialDocumentWriteFailure, testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "short_write" : "no_port");
});

// --- the reader thread's end ------------------------------------------------------------

TEST(SerialDocumentThread, HangUpEndsTheThreadWithOneLostLine) {
  SerialIndicator ind;
  ASSERT_TRUE(ind.Start());
  ind.pty.HangUp();
  const std::string line = "Port " + ind.pty.slave_path() + " lost: The device has been removed.";
  EXPECT_TRUE(ind.loop.RunUntil([&] { return ind.Log().find(line) != std::string::npos; }, 2s))
      << ind.Log();
  EXPECT_TRUE(tarvex::test::WaitUntil([&] { return ind.ThreadExitCode() != STILL_ACTIVE; }, 2s));
  EXPECT_EQ(ind.ThreadExitCode(), 0u);
  ind.loop.RunFor(50ms);
  EXPECT_EQ(ind.Log().find(line), ind.Log().rfind(line)) << "logged more than once";
}

TEST(SerialDocumentThread, ClosingWhileBytesArriveStopsPromptlyAndQuietly) {
  SerialIndicator ind;
  ASSERT_TRUE(ind.Start());
  tarvex::test::IndicatorSimulator sim(ind.pty.master());
  sim.Start({tarvex::test::WeightFrame({}, 1500)}, 2000, 0);
  ASSERT_TRUE(tarvex::test::WaitUntil([&] { return ind.view.posted() > 10; }, 2s));
  auto start = Clock::now();
  delete ind.doc.Comm;
  ind.doc.Comm = nullptr;
  EXPECT_LT(Clock::now() - start, 200ms);
  sim.Stop();
  ind.loop.RunFor(20ms);
  EXPECT_EQ(ind.Log().find("lost"), std::string::npos) << "a stop is not a lost port";
}

// --- measured figures -------------------------------------------------------------------

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  size_t index = static_cast<size_t>(p * static_cast<double>(values.size() - 1));
  return values[index];
}

// From the end character written on the pty to the frame posted to the view.
TEST(SerialDocumentMeasure, FrameLatency) {
  SerialIndicator ind;
  ASSERT_TRUE(ind.Start());
  const int frames = std::getenv("TARVEX_MEASURE_FRAMES")
                         ? std::atoi(std::getenv("TARVEX_MEASURE_FRAMES"))
                         : 10000;
  const std::string head = "\n  1234        k";
  std::vector<double> micros;
  micros.reserve(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    // The frame's body goes first; the clock starts with its end character.
    ASSERT_TRUE(ind.pty.Write(head));
    std::uint64_t seen = ind.view.posted();
    auto start = Clock::now();
    ASSERT_TRUE(ind.pty.Write("\r"));
    Clock::time_point posted;
    ASSERT_TRUE(ind.view.WaitForPost(seen, 2s, &posted)) << "frame " << i << " never came";
    micros.push_back(std::chrono::duration<double, std::micro>(posted - start).count());
    // The user-interface side takes each frame, as it would, so the hand-over
    // queue never fills.
    ASSERT_TRUE(ind.loop.RunUntil(
        [&] { return ind.view.handed.size() == static_cast<size_t>(i) + 1; }, 2s));
  }
  double median = Percentile(micros, 0.5);
  double p99 = Percentile(micros, 0.99);
  std::printf("serial frame latency over %d frames: median %.1f us, p99 %.1f us\n", frames, median,
              p99);
  RecordProperty("median_us", static_cast<int>(median));
  RecordProperty("p99_us", static_cast<int>(p99));
  EXPECT_LT(median, 5000.0);
  EXPECT_LT(p99, 20000.0);
}

// CPU time of the whole process, to the nanosecond (the clock ticks of
// /proc/self/stat are too coarse for a 1 % bound over a few seconds).
double ProcessCpuSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

using tarvex::test::kSanitized;

// True once every thread of this process but the calling one is asleep in a
// wait (state 'S' in its /proc entry); false at the deadline.
bool WaitUntilOtherThreadsSleep(std::chrono::milliseconds limit) {
  const std::string self = std::to_string(::syscall(SYS_gettid));
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    bool all_asleep = true;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      if (task.path().filename() == self) continue;
      std::ifstream stat(task.path() / "stat");
      std::string line;
      std::getline(stat, line);
      // The state follows the command name, which is in parentheses.
      const size_t close = line.rfind(')');
      if (close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'S') {
        all_asleep = false;
        break;
      }
    }
    if (all_asleep) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(SerialDocumentMeasure, TwentyIdlePortsCostAlmostNothing) {
  std::vector<std::unique_ptr<SerialIndicator>> indicators;
  for (int i = 0; i < 20; ++i) {
    indicators.push_back(std::make_unique<SerialIndicator>());
    ASSERT_TRUE(indicators.back()->Start());
  }
  // The reader threads start late on a loaded machine: measure once every
  // thread of the process sits in a wait.
  ASSERT_TRUE(WaitUntilOtherThreadsSleep(std::chrono::seconds(10)));
  const int seconds =
      std::getenv("TARVEX_MEASURE_SECONDS") ? std::atoi(std::getenv("TARVEX_MEASURE_SECONDS")) : 2;
  const double before = ProcessCpuSeconds();
  auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  double wall = std::chrono::duration<double>(Clock::now() - start).count();
  double cpu = ProcessCpuSeconds() - before;
  double percent = 100.0 * cpu / wall;
  std::printf("20 idle serial ports: %.4f s CPU in %.1f s = %.3f%% of one core\n", cpu, wall,
              percent);
  // A sanitizer's own background work counts here too; anything that polled
  // would still cost tens of percent.
  EXPECT_LT(percent, kSanitized ? 5.0 : 1.0);
}

}  // namespace
