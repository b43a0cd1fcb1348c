// What the whole program costs to keep up with its indicators: the built
// program with 20 serial indicators, each a pty played at a line rate (a frame
// every frame-length x 10 bits / baud, the weight changing in every frame, the
// ports' frames spread evenly), no display and no client. Reports the
// program's share of one processor (its user and system time from
// /proc/PID/stat over a window after a warm-up, so the load of other processes
// on the machine does not count) and its memory (VmRSS, VmHWM).
//
// What a wake-up costs depends on the machine and its load, and most of a
// frame's cost is the two wake-ups it takes (the port's reader thread, then the
// user-interface thread). Beside the program, in the same run, 20 bare reader
// threads of this benchmark read 20 more ptys played the same way and wake one
// thread per frame through an eventfd, doing nothing else: the floor of this
// design on this machine at this moment, for the program's figure to be read
// against.
//
// The window is short by default; TARVEX_FRAME_CPU_SECONDS sets it (seconds)
// for a steadier figure, e.g. 60.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sync/short_slice.h"
#include "support/pty_pair.h"
#include "support/running_program.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int Indicators = 20;
constexpr auto WarmUp = 3s;

std::chrono::duration<double> Window() {
  const char* given = std::getenv("TARVEX_FRAME_CPU_SECONDS");
  const double seconds = given ? std::atof(given) : 0.0;
  return std::chrono::duration<double>(seconds > 0 ? seconds : 10.0);
}

// A process's or thread's user plus system time (its /proc stat file), in
// clock ticks; -1 when unreadable.
long long CpuTicks(const std::string& stat_file) {
  std::ifstream in(stat_file);
  std::string line;
  if (!std::getline(in, line)) return -1;
  // The command name may hold blanks: the fields count from its closing parenthesis.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  // state is field 3; utime and stime are fields 14 and 15.
  for (int k = 3; k <= 15 && fields >> field; ++k) {
    if (k == 14) utime = std::atoll(field.c_str());
    if (k == 15) stime = std::atoll(field.c_str());
  }
  return utime + stime;
}

// A line of /proc/PID/status in kB ("VmRSS", "VmHWM"); -1 when absent.
long long StatusKb(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(name + ":", 0) == 0) return std::atoll(line.c_str() + name.size() + 1);
  }
  return -1;
}

// A reader thread per pty that waits in poll, reads what came and wakes one
// more thread through an eventfd, which wakes, reads the eventfd and waits
// again; with the program's scheduling (short slices).
class BareReaders {
 public:
  BareReaders() {
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    for (int i = 0; i < Indicators; ++i) ptys_.push_back(std::make_unique<tarvex::test::PtyPair>());
    for (int i = 0; i < Indicators; ++i) {
      threads_.emplace_back([this, fd = ptys_[static_cast<size_t>(i)]->slave()] { Read(fd); });
    }
    threads_.emplace_back([this] { Read(wake_); });
  }
  ~BareReaders() {
    stop_ = true;
    for (auto& t : threads_) t.join();
    ::close(wake_);
  }
  BareReaders(const BareReaders&) = delete;
  BareReaders& operator=(const BareReaders&) = delete;

  tarvex::test::PtyPair& pty(int i) { return *ptys_[static_cast<size_t>(i)]; }
  // The processor time of all its threads so far, in seconds.
  double CpuSeconds() {
    double sum = 0;
    for (auto& t : threads_) sum += CpuSecondsOf(t);
    return sum;
  }
  // The same of the thread the readers wake.
  double WokenCpuSeconds() { return CpuSecondsOf(threads_.back()); }

 private:
  static double CpuSecondsOf(std::thread& t) {
    clockid_t clock;
    timespec ts{};
    if (::pthread_getcpuclockid(t.native_handle(), &clock) != 0 ||
        ::clock_gettime(clock, &ts) != 0) {
      return 0;
    }
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
  }

  void Read(int fd) {
    AskForShortSlices();
    char buffer[1024];
    const std::uint64_t one = 1;
    while (!stop_) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      if (::read(fd, buffer, sizeof buffer) > 0 && fd != wake_) {
        if (::write(wake_, &one, sizeof one) != sizeof one) return;
      }
    }
  }

  int wake_ = -1;
  std::atomic<bool> stop_{false};
  std::vector<std::unique_ptr<tarvex::test::PtyPair>> ptys_;
  std::vector<std::thread> threads_;
};

// Plays every indicator's pty at `baud` until `stop`, one thread for all: at
// each port's turn its next frame, with a weight that differs from the last;
// the bare readers' ptys the same, halfway between the program's. Returns the
// frames written to the program, -1 when a port stopped taking them before
// `stop`; *last_first is the last weight the first indicator sent.
long long PlayIndicators(tarvex::test::RunningProgram& program, BareReaders& bare, int baud,
                         Clock::time_point stop, long long* last_first) {
  const size_t frame_bytes = tarvex::test::Frame("      0").size();
  // Ten bits a character: start, eight data bits, stop.
  const auto period = std::chrono::duration<double>(static_cast<double>(frame_bytes) * 10.0 / baud);
  const auto lane_gap = period / Indicators;
  const auto start = Clock::now();
  long long frames = 0;
  for (long long tick = 0;; ++tick) {
    for (int i = 0; i < Indicators; ++i) {
      const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                   period * static_cast<double>(tick) + lane_gap * i);
      if (due >= stop) return frames;
      std::this_thread::sleep_until(due);
      char field[16];
      const long long weight = 1 + (tick % 9999) * 10;
      std::snprintf(field, sizeof field, "%7lld", weight);
      const std::string frame = tarvex::test::Frame(field);
      if (!program.pty(static_cast<size_t>(i)).Write(frame)) return -1;
      ++frames;
      if (i == 0) *last_first = weight;
      std::this_thread::sleep_until(due +
                                    std::chrono::duration_cast<Clock::duration>(lane_gap / 2));
      bare.pty(i).Write(frame);
    }
  }
}

void FrameCpu(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  tarvex::test::RunningProgram program;
  std::vector<CIndSettings> indicators(Indicators);
  for (int i = 0; i < Indicators; ++i) {
    indicators[static_cast<size_t>(i)].Name.Format("Scale %d", i + 1);
    indicators[static_cast<size_t>(i)].DDETopic.Format("SCALE%d", i + 1);
    indicators[static_cast<size_t>(i)].Baud = baud;
  }
  CDevProfile profile;
  std::string error;
  if (!program.Start(std::move(indicators), profile, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const pid_t pid = program.process()->pid();
  const double ticks_per_second = static_cast<double>(::sysconf(_SC_CLK_TCK));
  const auto window = Window();
  BareReaders bare;
  long long last_sent = 0;
  const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
  const std::string ui_stat =
      "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat";
  double share = 0, ui_share = 0, bare_share = 0, bare_woken_share = 0, seconds = 0, rate = 0;
  for (auto _ : state) {
    const auto begin = Clock::now();
    const auto measure_from = begin + WarmUp;
    const auto measure_to = measure_from + std::chrono::duration_cast<Clock::duration>(window);
    long long ticks_before = -1, ui_before = -1;
    double bare_before = 0, woken_before = 0;
    Clock::time_point from;
    std::thread measure([&] {
      std::this_thread::sleep_until(measure_from);
      from = Clock::now();
      ticks_before = CpuTicks(stat);
      ui_before = CpuTicks(ui_stat);
      bare_before = bare.CpuSeconds();
      woken_before = bare.WokenCpuSeconds();
    });
    const long long frames = PlayIndicators(program, bare, baud, measure_to, &last_sent);
    measure.join();
    if (frames < 0) {
      // The window would be cut short, and its figures those of a program no
      // longer fed.
      state.SkipWithError("a port of the program stopped taking frames");
      return;
    }
    const long long ticks_after = CpuTicks(stat), ui_after = CpuTicks(ui_stat);
    const double bare_after = bare.CpuSeconds(), woken_after = bare.WokenCpuSeconds();
    seconds = std::chrono::duration<double>(Clock::now() - from).count();
    bare_share = 100.0 * (bare_after - bare_before) / seconds;
    bare_woken_share = 100.0 * (woken_after - woken_before) / seconds;
    ui_share = 100.0 * static_cast<double>(ui_after - ui_before) / ticks_per_second / seconds;
    if (ticks_before < 0 || ticks_after < 0) {
      state.SkipWithError("cannot read the program's processor time");
      return;
    }
    share = 100.0 * static_cast<double>(ticks_after - ticks_before) / ticks_per_second / seconds;
    rate =
        static_cast<double>(frames) / std::chrono::duration<double>(Clock::now() - begin).count();
  }
  const long long rss = StatusKb(pid, "VmRSS"), hwm = StatusKb(pid, "VmHWM");
  // The last weight of a port read back over DDE: the program kept up.
  auto answer = program.Dde({"request", "SCALE1", "WT"});
  while (!answer.out.empty() && std::isspace(static_cast<unsigned char>(answer.out.back()))) {
    answer.out.pop_back();
  }
  state.counters["cpu_percent"] = share;
  state.counters["ui_cpu_percent"] = ui_share;
  state.counters["bare_cpu_percent"] = bare_share;
  state.counters["frames_per_s"] = rate;
  // Processor time a frame, the program's and the bare readers'.
  const double us_a_frame = rate > 0 ? share / 100.0 * 1e6 / rate : 0;
  const double bare_us_a_frame = rate > 0 ? bare_share / 100.0 * 1e6 / rate : 0;
  state.counters["us_a_frame"] = us_a_frame;
  state.counters["bare_us_a_frame"] = bare_us_a_frame;
  state.counters["rss_kb"] = static_cast<double>(rss);
  state.counters["hwm_kb"] = static_cast<double>(hwm);
  std::printf(
      "%d indicators at %d baud: %.0f frames/s in all; program %.1f %% of one processor over "
      "%.0f s (its user-interface thread %.1f %%), %.0f us a frame; bare readers beside it "
      "%.1f %% (the thread they wake %.1f %%), %.0f us a frame; VmRSS %lld kB, VmHWM %lld kB; "
      "the first indicator's last weight %lld, read back over DDE: %s\n",
      Indicators, baud, rate, share, seconds, ui_share, us_a_frame, bare_share, bare_woken_share,
      bare_us_a_frame, rss, hwm, last_sent, answer.code == 0 ? answer.out.c_str() : "none");
  if (program.Stop() != 0)
    state.SkipWithError(("the program did not end well: " + program.LastErrors()).c_str());
}

BENCHMARK(FrameCpu)->Arg(9600)->Arg(115200)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
