// From the end character of a weight frame written on a pty to the WT line of
// a tarvex-dde advise client: the real program with 20 indicators streaming
// at 50 frames a second each and a client advising on each indicator's weight.
// Reports the latency's p50 and p99 over 10,000 frames, and the same for each
// stage of the road, from the time stamps the program and the clients leave in
// a shared table (platform/core/stage_trace.h). The line counts from the
// client's own stamp as it writes it: this benchmark reading it back from the
// client's pipe adds a wake-up of its own, reported beside it (its reading
// threads ask for the shortest slice, as the program's threads do). A bare pty
// read by a thread of this benchmark runs beside the program as a 21st
// indicator: what the kernel and the scheduler take for the first stage. A
// second run times the DDE leg alone, from an item's advise posted in the
// server's loop to the client's line, and a bare run beside it the same
// wake-ups with nothing of ours in between (a socket, a child process, a pipe).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/doclist.h"
#include "app/mainfrm.h"
#include "dde/ddeitem.h"
#include "platform/core/stage_trace.h"
#include "platform/sync/short_slice.h"
#include "support/dde_topic.h"
#include "support/document_harness.h"
#include "support/running_program.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int Indicators = 20;
constexpr int FramesEach = 500;  // 10,000 in all
constexpr double Rate = 50;      // frames per second per indicator

double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(q * static_cast<double>(values.size() - 1))];
}

// p50 and p99 of the latencies (microseconds) into the counters, and a line.
void Report(benchmark::State& state, const char* what, const std::vector<double>& latencies,
            int missing) {
  state.counters["frames"] = static_cast<double>(latencies.size());
  state.counters["missing"] = missing;
  state.counters["p50_us"] = Quantile(latencies, 0.50);
  state.counters["p99_us"] = Quantile(latencies, 0.99);
  state.counters["max_us"] = Quantile(latencies, 1.0);
  std::printf("%s over %zu values: p50 %.0f us, p99 %.0f us (%d missing)\n", what, latencies.size(),
              Quantile(latencies, 0.50), Quantile(latencies, 0.99), missing);
}

// The table the program and the clients stamp, in a file of a temp folder.
class StageTable {
 public:
  StageTable() : table_(stage_trace::MapTable(path_.c_str(), true)) {}
  ~StageTable() { stage_trace::UnmapTable(table_); }
  StageTable(const StageTable&) = delete;
  StageTable& operator=(const StageTable&) = delete;

  std::string Variable() const { return "TARVEX_STAGE_TRACE=" + path_.string(); }
  // Stamps count from here on, from the first slot.
  void Arm() {
    if (!table_) return;
    for (auto& stage : table_->count) {
      for (auto& lane : stage) lane = 0;
    }
    table_->armed = 1;
  }
  void Disarm() {
    if (table_) table_->armed = 0;
  }
  // The n-th stamp of (stage, lane), n from 0; an empty time point when there is none.
  Clock::time_point At(stage_trace::Stage stage, int lane, int n) const {
    if (!table_ || n < 0 || static_cast<std::uint32_t>(n) >= stage_trace::Table::kSlots ||
        static_cast<std::uint32_t>(n) >= table_->count[stage][lane].load()) {
      return {};
    }
    // The steady clock is the monotonic clock the stamps read.
    return Clock::time_point(std::chrono::nanoseconds(table_->ns[stage][lane][n]));
  }
  std::uint32_t Count(stage_trace::Stage stage, int lane) const {
    return table_ ? table_->count[stage][lane].load() : 0;
  }

 private:
  tarvex::test::TempDir folder_;
  std::filesystem::path path_ = folder_ / "stages";
  stage_trace::Table* table_;
};

// What a thread or process spent on a processor and waiting for one while
// runnable (its scheduler statistics), in milliseconds, and how many times it
// was switched in.
struct CpuUse {
  double run_ms = 0;
  double queued_ms = 0;
  double switches = 0;
  CpuUse operator-(const CpuUse& o) const {
    return {run_ms - o.run_ms, queued_ms - o.queued_ms, switches - o.switches};
  }
  CpuUse& operator+=(const CpuUse& o) {
    run_ms += o.run_ms;
    queued_ms += o.queued_ms;
    switches += o.switches;
    return *this;
  }
};

CpuUse ReadCpuUse(const std::string& schedstat) {
  CpuUse use;
  if (FILE* f = std::fopen(schedstat.c_str(), "r")) {
    double run = 0, queued = 0, switches = 0;
    if (std::fscanf(f, "%lf %lf %lf", &run, &queued, &switches) == 3)
      use = {run / 1e6, queued / 1e6, switches};
    std::fclose(f);
  }
  return use;
}

// The user-interface thread (the main thread), all threads of the program, all clients.
struct ProgramCpuUse {
  CpuUse ui, program, clients;
};

ProgramCpuUse ReadProgramCpuUse(pid_t program, const std::vector<pid_t>& clients) {
  ProgramCpuUse use;
  const std::string proc = "/proc/" + std::to_string(program);
  use.ui = ReadCpuUse(proc + "/task/" + std::to_string(program) + "/schedstat");
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator(proc + "/task", ec)) {
    use.program += ReadCpuUse((task.path() / "schedstat").string());
  }
  for (pid_t c : clients) use.clients += ReadCpuUse("/proc/" + std::to_string(c) + "/schedstat");
  return use;
}

void ReportCpuUse(const ProgramCpuUse& before, const ProgramCpuUse& after) {
  auto line = [](const char* who, const CpuUse& u) {
    std::printf("  %-34s %9.0f ms running, %9.0f ms runnable but waiting, %7.0f switches in\n", who,
                u.run_ms, u.queued_ms, u.switches);
  };
  line("program's user-interface thread", after.ui - before.ui);
  line("program, all threads", after.program - before.program);
  line("clients, all", after.clients - before.clients);
}

// The road of one value: its time points in order, the first and last taken
// by the benchmark, those between stamped by the program and the client.
struct Leg {
  const char* name;
  std::vector<double> micros;
};

// The latency up to the client writing its line, over the values whose every
// time point is known; then the same read back by this benchmark, which adds a
// wake-up of its own reading thread (the last leg); then each leg's p50 and
// p99, and what each leg took on average in the slowest 1 % of the values,
// which names the leg where the tail grows.
void ReportRoads(benchmark::State& state, const char* what, std::vector<Leg>& legs,
                 const std::vector<std::vector<Clock::time_point>>& roads,
                 const std::vector<double>& read_back, int missing) {
  std::vector<double> total, written;
  for (const auto& road : roads) {
    if (std::find(road.begin(), road.end(), Clock::time_point{}) != road.end()) continue;
    for (size_t k = 0; k + 1 < road.size(); ++k) {
      legs[k].micros.push_back(
          std::chrono::duration<double, std::micro>(road[k + 1] - road[k]).count());
    }
    total.push_back(std::chrono::duration<double, std::micro>(road.back() - road.front()).count());
    written.push_back(
        std::chrono::duration<double, std::micro>(road[road.size() - 2] - road.front()).count());
  }
  if (written.empty()) {
    // No stamps (the table could not be made, or frames were lost): what this
    // benchmark read back is all there is.
    Report(state, what, read_back, missing);
    std::printf("  no time stamps: the figures above are read back by this benchmark\n");
    return;
  }
  Report(state, what, written, missing + static_cast<int>(read_back.size() - written.size()));
  std::printf("  read back by this benchmark: p50 %.0f us, p99 %.0f us\n",
              Quantile(read_back, 0.50), Quantile(read_back, 0.99));
  state.counters["p99_read_back_us"] = Quantile(read_back, 0.99);
  const double cut = Quantile(total, 0.99);
  std::printf("  %-34s %9s %9s %12s   (%zu values with every stamp)\n", "stage", "p50 us", "p99 us",
              "slowest 1 %", total.size());
  for (size_t k = 0; k < legs.size(); ++k) {
    double tail_sum = 0;
    int tail_n = 0;
    for (size_t v = 0; v < total.size(); ++v) {
      if (total[v] >= cut) {
        tail_sum += legs[k].micros[v];
        ++tail_n;
      }
    }
    const double p50 = Quantile(legs[k].micros, 0.50), p99 = Quantile(legs[k].micros, 0.99);
    std::printf("  %-34s %9.0f %9.0f %12.0f\n", legs[k].name, p50, p99,
                tail_n ? tail_sum / tail_n : 0.0);
    state.counters[std::string("leg") + std::to_string(k) + "_p99_us"] = p99;
  }
  // The five slowest, leg by leg, with when they started: whether slow values
  // come alone or together (one stall holding many) tells a waiting thread from
  // a busy one.
  std::vector<size_t> order(total.size());
  for (size_t v = 0; v < order.size(); ++v) order[v] = v;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return total[a] > total[b]; });
  const Clock::time_point first = roads.empty() ? Clock::time_point{} : roads.front().front();
  std::vector<const std::vector<Clock::time_point>*> complete;
  for (const auto& road : roads) {
    if (std::find(road.begin(), road.end(), Clock::time_point{}) == road.end()) {
      complete.push_back(&road);
    }
  }
  for (size_t r = 0; r < std::min<size_t>(5, order.size()); ++r) {
    const size_t v = order[r];
    std::printf("  slow: at %7.1f ms, %6.0f us:",
                std::chrono::duration<double, std::milli>(complete[v]->front() - first).count(),
                total[v]);
    for (const Leg& leg : legs) std::printf(" %.0f", leg.micros[v]);
    std::printf("\n");
  }
}

// Plays weights 1 to sent.size() - 1 on the indicator's pty at Rate from
// `start`; sent[w] is taken just before weight w's end character is written.
void PlayIndicator(tarvex::test::PtyPair& pty, Clock::time_point start,
                   std::vector<Clock::time_point>& sent) {
  for (int w = 1; w < static_cast<int>(sent.size()); ++w) {
    std::this_thread::sleep_until(
        start + std::chrono::microseconds(static_cast<long>((w - 1) * 1e6 / Rate)));
    char field[16];
    std::snprintf(field, sizeof field, "%7d", w);
    const std::string frame = tarvex::test::Frame(field);
    pty.Write(std::string_view(frame).substr(0, frame.size() - 1));
    sent[w] = Clock::now();
    pty.Write(std::string_view(frame).substr(frame.size() - 1));
  }
}

// Reads the pty's slave side as a thread that waits in poll, as the program's
// reader thread does, until arrived.size() - 1 end characters came; each one's
// time is when the wait returned.
void ReadBarePty(tarvex::test::PtyPair& pty, std::vector<Clock::time_point>& arrived) {
  char buffer[1024];
  for (int got = 0; got + 1 < static_cast<int>(arrived.size());) {
    pollfd p{pty.slave(), POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) return;
    const auto woke = Clock::now();
    const ssize_t n = ::read(pty.slave(), buffer, sizeof buffer);
    for (ssize_t k = 0; k < n && got + 1 < static_cast<int>(arrived.size()); ++k) {
      if (buffer[k] == '\r') arrived[++got] = woke;
    }
  }
}

// sent[i][w] and seen[i][w]: weight w (1..frames) of indicator i.
using FrameTimes = std::vector<std::vector<Clock::time_point>>;

FrameTimes NoFrameTimes(int lanes = Indicators, int frames = FramesEach) {
  return FrameTimes(lanes, std::vector<Clock::time_point>(frames + 1));
}

// Microseconds from each value sent (an end character written, an advise
// posted) to its arrival, lane by lane; counts those that did not arrive.
std::vector<double> Latencies(const FrameTimes& sent, const FrameTimes& seen, int* missing) {
  std::vector<double> latencies;
  for (size_t i = 0; i < sent.size(); ++i) {
    for (size_t w = 1; w < sent[i].size(); ++w) {
      if (seen[i][w] == Clock::time_point{}) {
        ++*missing;
      } else {
        latencies.push_back(
            std::chrono::duration<double, std::micro>(seen[i][w] - sent[i][w]).count());
      }
    }
  }
  return latencies;
}

// Plays every indicator on its pty while `collect(i, seen[i])` takes lane i's
// arrivals, one thread each, the lanes spread evenly over a period; with a
// control pty, plays that too halfway between the first two lanes, read by a
// bare thread. Returns when all are done.
template <typename PtyOf, typename Collect>
void StreamFrames(PtyOf pty_of, Collect collect, FrameTimes& sent, FrameTimes& seen,
                  tarvex::test::PtyPair* control = nullptr, FrameTimes* control_sent = nullptr,
                  FrameTimes* control_seen = nullptr) {
  const auto lane_gap = std::chrono::microseconds(static_cast<long>(1e6 / Rate / Indicators));
  const auto start = Clock::now() + 10ms;
  std::vector<std::thread> threads;
  for (int i = 0; i < Indicators; ++i) {
    threads.emplace_back([&, i] {
      AskForShortSlices();
      collect(i, seen[i]);
    });
    threads.emplace_back([&, i] { PlayIndicator(pty_of(i), start + i * lane_gap, sent[i]); });
  }
  if (control) {
    threads.emplace_back([&] {
      AskForShortSlices();  // as the program's reader thread does
      ReadBarePty(*control, (*control_seen)[0]);
    });
    threads.emplace_back(
        [&] { PlayIndicator(*control, start + lane_gap / 2, (*control_sent)[0]); });
  }
  for (auto& t : threads) t.join();
}

void DdeAdviseLatency(benchmark::State& state) {
  StageTable stages;
  tarvex::test::RunningProgram program;
  program.AddEnvironment(stages.Variable());
  std::vector<std::string> topics;
  for (int i = 1; i <= Indicators; ++i) topics.push_back("SCALE" + std::to_string(i));
  std::string error;
  if (!program.Start(topics, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<std::unique_ptr<tarvex::test::ChildProcess>> clients;
  for (size_t i = 0; i < topics.size(); ++i) {
    clients.push_back(program.StartDde({"advise", topics[i], "WT"},
                                       {"TARVEX_STAGE_TRACE_LANE=" + std::to_string(i)}));
    if (!clients.back()->ReadLine(10s)) {
      state.SkipWithError("a client got no first value");
      return;
    }
  }
  stages.Arm();
  std::vector<pid_t> client_pids;
  for (const auto& c : clients) client_pids.push_back(c->pid());
  const ProgramCpuUse cpu_before = ReadProgramCpuUse(program.process()->pid(), client_pids);
  FrameTimes sent = NoFrameTimes(), seen = NoFrameTimes();
  // A 21st pty with no program behind it, read by a bare thread during the
  // same run: what the kernel and the scheduler take for the first stage.
  tarvex::test::PtyPair control;
  FrameTimes control_sent = NoFrameTimes(1), control_seen = NoFrameTimes(1);
  for (auto _ : state) {
    StreamFrames([&](int i) -> tarvex::test::PtyPair& { return program.pty(i); },
                 [&](int i, std::vector<Clock::time_point>& arrived) {
                   // Each line names a weight that changed, so it belongs to one frame.
                   for (int got = 0; got < FramesEach;) {
                     auto line = clients[i]->ReadLine(5s);
                     if (!line) return;
                     const int w = std::atoi(line->c_str() + 3);
                     if (w >= 1 && w <= FramesEach) arrived[w] = Clock::now();
                     got = w;
                   }
                 },
                 sent, seen, &control, &control_sent, &control_seen);
  }
  const ProgramCpuUse cpu_after = ReadProgramCpuUse(program.process()->pid(), client_pids);
  std::this_thread::sleep_for(50ms);
  stages.Disarm();
  int missing = 0;
  const std::vector<double> latencies = Latencies(sent, seen, &missing);
  std::vector<std::vector<Clock::time_point>> roads;
  for (int i = 0; i < Indicators; ++i) {
    // The n-th stamp of a lane is its n-th frame only when no frame was lost.
    bool whole = true;
    for (std::uint32_t st = 0; st < stage_trace::kStages; ++st) {
      whole = whole && stages.Count(static_cast<stage_trace::Stage>(st), i) == FramesEach;
    }
    for (int w = 1; whole && w <= FramesEach; ++w) {
      if (seen[i][w] == Clock::time_point{}) continue;
      std::vector<Clock::time_point> road{sent[i][w]};
      for (std::uint32_t st = 0; st < stage_trace::kStages; ++st) {
        road.push_back(stages.At(static_cast<stage_trace::Stage>(st), i, w - 1));
      }
      road.push_back(seen[i][w]);
      roads.push_back(std::move(road));
    }
  }
  std::vector<Leg> legs{
      {"pty end char -> reader thread woke", {}},   {"reader woke -> frame handed over", {}},
      {"handed over -> UI thread OnDataFrame", {}}, {"OnDataFrame -> client callback", {}},
      {"client callback -> line written", {}},      {"line written -> line read", {}}};
  ReportRoads(state, "DDE advise latency, pty end char to the client's line", legs, roads,
              latencies, missing);
  int control_missing = 0;
  const std::vector<double> bare = Latencies(control_sent, control_seen, &control_missing);
  std::printf(
      "  control: a pty with a bare reader, same run: p50 %.0f us, p99 %.0f us (%d missing)\n",
      Quantile(bare, 0.50), Quantile(bare, 0.99), control_missing);
  state.counters["control_p99_us"] = Quantile(bare, 0.99);
  ReportCpuUse(cpu_before, cpu_after);
  for (auto& c : clients) c->Signal(SIGTERM);
}

BENCHMARK(DdeAdviseLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

void DdePostToClientLine(benchmark::State& state) {
  tarvex::test::TempDir runtime;
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  tarvex::test::DocumentHarness harness;
  DdeInitializeA(&DdeInst, &DdeCallback, CBF_FAIL_POKES, 0);
  DdeServiceHsz = DdeCreateStringHandleA(DdeInst, "TARVEX", CP_WINANSI);
  XlTableFormat = RegisterClipboardFormatA("XlTable");
  CTessmarkDoc& doc = harness.doc;
  tarvex::test::MakeDdeTopic(doc, "SCALE1", true);
  if (!DdeNameService(DdeInst, DdeServiceHsz, nullptr, DNS_REGISTER)) {
    state.SkipWithError("cannot serve the DDE name");
    return;
  }
  StageTable stages;
  tarvex::test::ChildProcess client(
      {tarvex::test::ProgramPath("tarvex-dde"), "advise", "SCALE1", "WT"}, {stages.Variable()});
  constexpr int Values = 2000;
  std::vector<Clock::time_point> sent(Values + 1), seen(Values + 1);
  std::atomic<bool> started{false}, finished{false};
  std::thread reader([&] {
    AskForShortSlices();
    started = client.ReadLine(10s).has_value();
    for (int got = 0; got < Values;) {
      auto line = client.ReadLine(5s);
      if (!line) break;
      got = std::atoi(line->c_str() + 3);
      if (got >= 1 && got <= Values) seen[got] = Clock::now();
    }
    finished = true;
  });
  harness.loop.RunUntil([&] { return started.load() || finished.load(); }, 10s);
  auto* weight = static_cast<CDDEItemDbl*>(doc.Items[ItemWT]);
  stages.Arm();
  for (auto _ : state) {
    // One value a millisecond, the loop serving in between.
    const auto start = Clock::now();
    for (int v = 1; v <= Values; ++v) {
      weight->Value = v;
      sent[v] = Clock::now();
      doc.PostItemAdvise(weight);
      const auto next = start + std::chrono::milliseconds(v);
      harness.loop.RunUntil([&] { return Clock::now() >= next; }, 2ms);
    }
    harness.loop.RunUntil([&] { return finished.load(); }, 10s);
  }
  reader.join();
  std::this_thread::sleep_for(50ms);
  stages.Disarm();
  int missing = 0;
  const std::vector<double> latencies = Latencies({sent}, {seen}, &missing);
  const bool whole = stages.Count(stage_trace::ClientGot, 0) == Values &&
                     stages.Count(stage_trace::ClientLine, 0) == Values;
  std::vector<std::vector<Clock::time_point>> roads;
  for (int v = 1; whole && v <= Values; ++v) {
    if (seen[v] == Clock::time_point{}) continue;
    roads.push_back({sent[v], stages.At(stage_trace::ClientGot, 0, v - 1),
                     stages.At(stage_trace::ClientLine, 0, v - 1), seen[v]});
  }
  std::vector<Leg> legs{{"post -> client callback", {}},
                        {"client callback -> line written", {}},
                        {"line written -> line read", {}}};
  ReportRoads(state, "DDE advise latency, post to the client's line", legs, roads, latencies,
              missing);
  RemoveDocFromList(&doc);
  DdeNameService(DdeInst, DdeServiceHsz, nullptr, DNS_UNREGISTER);
  DdeUninitialize(DdeInst);
  DdeInst = 0;
  DdeServiceHsz = nullptr;
}

BENCHMARK(DdePostToClientLine)->Iterations(1)->Unit(benchmark::kMillisecond);

// The floor under the DDE leg: the same two wake-ups with nothing of ours in
// between. A value a millisecond goes down a Unix stream socket to a child
// process, which writes it on as a line to a pipe that a thread of this
// process reads.
void BareSocketToLine(benchmark::State& state) {
  int sock[2], lines[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sock) != 0 ||
      ::pipe2(lines, O_CLOEXEC) != 0) {
    state.SkipWithError("no socket pair or pipe");
    return;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    // Only what is safe after a fork: system calls. The slice as tarvex-dde asks for it.
    AskForShortSlices();
    ::close(sock[0]);
    ::close(lines[0]);
    char value[64];
    for (;;) {
      const ssize_t n = ::read(sock[1], value, sizeof value);
      if (n <= 0 || ::write(lines[1], value, static_cast<size_t>(n)) != n) _exit(0);
    }
  }
  ::close(sock[1]);
  ::close(lines[1]);
  constexpr int Values = 2000;
  std::vector<Clock::time_point> sent(Values + 1), seen(Values + 1);
  std::thread reader([&] {
    AskForShortSlices();
    std::string pending;
    char buffer[4096];
    for (int got = 0; got < Values;) {
      pollfd p{lines[0], POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) break;
      const ssize_t n = ::read(lines[0], buffer, sizeof buffer);
      if (n <= 0) break;
      pending.append(buffer, static_cast<size_t>(n));
      for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
        got = std::atoi(pending.c_str());
        if (got >= 1 && got <= Values) seen[got] = Clock::now();
      }
    }
  });
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int v = 1; v <= Values; ++v) {
      std::this_thread::sleep_until(start + std::chrono::milliseconds(v));
      char value[16];
      const int n = std::snprintf(value, sizeof value, "%d\n", v);
      sent[v] = Clock::now();
      if (::write(sock[0], value, static_cast<size_t>(n)) != n) break;
    }
  }
  reader.join();
  ::close(sock[0]);
  ::close(lines[0]);
  ::waitpid(child, nullptr, 0);
  int missing = 0;
  const std::vector<double> latencies = Latencies({sent}, {seen}, &missing);
  Report(state, "Bare socket to a child, line to a pipe", latencies, missing);
}

BENCHMARK(BareSocketToLine)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
