// From the end character of a weight frame written on a pty to the WT line of
// a tarvex-dde advise client: the real program with 20 indicators streaming
// at 50 frames a second each and a client advising on each indicator's weight.
// Reports the latency's p50 and p99 over 10,000 frames. A second run times the
// DDE leg alone: from an item's advise posted in the server's loop to the
// client's line.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/doclist.h"
#include "app/mainfrm.h"
#include "dde/ddeitem.h"
#include "support/dde_topic.h"
#include "support/document_harness.h"
#include "support/running_program.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int Indicators = 20;
constexpr int FramesEach = 500;  // 10,000 in all
constexpr double Rate = 50;      // frames per second per indicator

// p50 and p99 of the latencies (microseconds) into the counters, and a line.
void Report(benchmark::State& state, const char* what, std::vector<double> latencies, int missing) {
  std::sort(latencies.begin(), latencies.end());
  auto at = [&](double q) {
    return latencies.empty() ? 0.0 : latencies[static_cast<size_t>(q * (latencies.size() - 1))];
  };
  state.counters["frames"] = static_cast<double>(latencies.size());
  state.counters["missing"] = missing;
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
  state.counters["max_us"] = latencies.empty() ? 0.0 : latencies.back();
  std::printf("%s over %zu values: p50 %.0f us, p99 %.0f us (%d missing)\n", what, latencies.size(),
              at(0.50), at(0.99), missing);
}

void DdeAdviseLatency(benchmark::State& state) {
  tarvex::test::RunningProgram program;
  std::vector<std::string> topics;
  for (int i = 1; i <= Indicators; ++i) topics.push_back("SCALE" + std::to_string(i));
  std::string error;
  if (!program.Start(topics, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<std::unique_ptr<tarvex::test::ChildProcess>> clients;
  for (const std::string& topic : topics) {
    clients.push_back(program.StartDde({"advise", topic, "WT"}));
    if (!clients.back()->ReadLine(10s)) {
      state.SkipWithError("a client got no first value");
      return;
    }
  }
  // sent[i][w] and seen[i][w]: weight w (1..FramesEach) of indicator i.
  std::vector<std::vector<Clock::time_point>> sent(Indicators,
                                                   std::vector<Clock::time_point>(FramesEach + 1));
  auto seen = sent;
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (int i = 0; i < Indicators; ++i) {
      threads.emplace_back([&, i] {
        // Each line names a weight that changed, so it belongs to one frame.
        for (int got = 0; got < FramesEach;) {
          auto line = clients[i]->ReadLine(5s);
          if (!line) return;
          const int w = std::atoi(line->c_str() + 3);
          if (w >= 1 && w <= FramesEach) seen[i][w] = Clock::now();
          got = w;
        }
      });
      threads.emplace_back([&, i] {
        const auto start = Clock::now() + std::chrono::microseconds(i * 1000000 / Indicators / 50);
        for (int w = 1; w <= FramesEach; ++w) {
          std::this_thread::sleep_until(
              start + std::chrono::microseconds(static_cast<long>((w - 1) * 1e6 / Rate)));
          char field[16];
          std::snprintf(field, sizeof field, "%7d", w);
          const std::string frame = tarvex::test::Frame(field);
          program.pty(i).Write(std::string_view(frame).substr(0, frame.size() - 1));
          sent[i][w] = Clock::now();
          program.pty(i).Write(std::string_view(frame).substr(frame.size() - 1));
        }
      });
    }
    for (auto& t : threads) t.join();
  }
  std::vector<double> latencies;
  int missing = 0;
  for (int i = 0; i < Indicators; ++i) {
    for (int w = 1; w <= FramesEach; ++w) {
      if (seen[i][w] == Clock::time_point{}) {
        ++missing;
      } else {
        latencies.push_back(
            std::chrono::duration<double, std::micro>(seen[i][w] - sent[i][w]).count());
      }
    }
  }
  Report(state, "DDE advise latency, pty to client", latencies, missing);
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
  tarvex::test::ChildProcess client(
      {tarvex::test::ProgramPath("tarvex-dde"), "advise", "SCALE1", "WT"}, {});
  constexpr int Values = 2000;
  std::vector<Clock::time_point> sent(Values + 1), seen(Values + 1);
  std::atomic<bool> started{false}, finished{false};
  std::thread reader([&] {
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
  std::vector<double> latencies;
  int missing = 0;
  for (int v = 1; v <= Values; ++v) {
    if (seen[v] == Clock::time_point{}) {
      ++missing;
    } else {
      latencies.push_back(std::chrono::duration<double, std::micro>(seen[v] - sent[v]).count());
    }
  }
  Report(state, "DDE advise latency, post to client", latencies, missing);
  RemoveDocFromList(&doc);
  DdeNameService(DdeInst, DdeServiceHsz, nullptr, DNS_UNREGISTER);
  DdeUninitialize(DdeInst);
  DdeInst = 0;
  DdeServiceHsz = nullptr;
}

BENCHMARK(DdePostToClientLine)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
