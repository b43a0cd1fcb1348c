// Tickets of 20 items through the Excel plug-in into an opened .xlsx, each
// saved as the plug-in does after every write, with a real office behind it.
// Reported per ticket: median and 99th percentile; and the time from starting
// the office to the first row written.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "plugin_common/plugin_interface.h"
#include "support/temp_dir.h"
#include "support/workbook_reader.h"

namespace {

// Items in each ticket; it sizes the field arrays and is passed to WritePrt as the field count.
constexpr int kItems = 20;

class ExcelPlugin {
 public:
  ExcelPlugin() {
    std::string path = std::string(TARVEX_BINARY_DIR) + "/CapDLLs/Tarvex_Excel2002.so";
    module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module_) throw std::runtime_error(dlerror());
    Init = reinterpret_cast<plugin::InitProc>(dlsym(module_, plugin::InitName));
    DeInit = reinterpret_cast<plugin::DeInitProc>(dlsym(module_, plugin::DeInitName));
    WritePrt = reinterpret_cast<plugin::WritePrtProc>(dlsym(module_, plugin::WritePrtName));
  }
  // Copying is deleted, so the module is closed exactly once, by the one object that opened it.
  ~ExcelPlugin() { dlclose(module_); }
  ExcelPlugin(const ExcelPlugin&) = delete;
  ExcelPlugin& operator=(const ExcelPlugin&) = delete;

  plugin::InitProc Init = nullptr;
  plugin::DeInitProc DeInit = nullptr;
  plugin::WritePrtProc WritePrt = nullptr;

 private:
  void* module_ = nullptr;
};

struct TicketFields {
  TicketFields() {
    for (int i = 0; i < kItems; ++i) {
      // Only the second item is numeric text ("1234.5"); the others read "value 1", "value 3" and
      // so on up to "value 20".
      text[i] = i == 1 ? "1234.5" : "value " + std::to_string(i + 1);
      // These pointers point into this object's own strings, so they stay valid only while this
      // object lives.
      fields[i] = text[i].c_str();
    }
  }
  std::string text[kItems];
  const char* fields[kItems];
};

double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// CPU time the office (our child soffice.bin) has used so far, in ms.
double OfficeCpuMs() {
  double total = 0;
  std::error_code ec;
  // The error code keeps an unreadable /proc from throwing. Entries that are not processes have no
  // stat file, so getline fails and they are skipped.
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    std::ifstream in(entry.path() / "stat");
    std::string text;
    if (!std::getline(in, text) || text.find("(soffice.bin)") == std::string::npos) continue;
    // The command name may hold blanks, so parsing starts two characters after the last
    // parenthesis: the state field, then the parent pid.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    long ppid = 0, utime = 0, stime = 0;
    rest >> field >> ppid;
    // Only direct children of this benchmark process count.
    if (ppid != getpid()) continue;
    // This skips fields 5 to 13, so the next two reads are utime (14) and stime (15).
    for (int i = 5; i <= 13; ++i) rest >> field;
    rest >> utime >> stime;
    // Clock ticks become ms: 250 ticks at 100 ticks per second give 2500 ms.
    total += (utime + stime) * 1000.0 / sysconf(_SC_CLK_TCK);
  }
  return total;
}

void SetPercentiles(benchmark::State& state, std::vector<double> ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  // With 100 samples the median is element 50, the upper of the middle two.
  state.counters["median_ms"] = ms[ms.size() / 2];
  // With 100 samples this is index 99, the maximum; with 5 it is index 4. The min keeps the index
  // in range.
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  state.counters["max_ms"] = ms.back();
}

void BM_TicketIntoOpenedXlsx(benchmark::State& state) {
  unsetenv("DISPLAY");
  tarvex::test::TempDir dir;
  auto book = dir / "tickets.xlsx";
  tarvex::test::CopyBlankWorkbook("xlsx", book);
  ExcelPlugin excel;
  CCaptureSettings layout;
  // The office starts once, before the loop, so the timed iterations cover writes and saves only.
  excel.Init(0, book.c_str(), &layout, 0);
  TicketFields ticket;
  std::vector<double> ms;
  // The baseline is taken after Init, so the office's start-up time is left out of office_cpu_ms.
  const double cpu_before = OfficeCpuMs();
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    // A failed write is still timed and added to the samples.
    if (excel.WritePrt(0, ticket.fields, kItems) != 0) state.SkipWithError("WritePrt failed");
    ms.push_back(Ms(std::chrono::steady_clock::now() - start));
  }
  // How much of a ticket's time the office spends working (cells and save).
  state.counters["office_cpu_ms"] = (OfficeCpuMs() - cpu_before) / std::max<size_t>(ms.size(), 1);
  excel.DeInit(0);
  SetPercentiles(state, std::move(ms));
}
BENCHMARK(BM_TicketIntoOpenedXlsx)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_OfficeStartToFirstRow(benchmark::State& state) {
  unsetenv("DISPLAY");
  tarvex::test::TempDir dir;
  auto book = dir / "first.xlsx";
  ExcelPlugin excel;
  CCaptureSettings layout;
  TicketFields ticket;
  std::vector<double> ms;
  for (auto _ : state) {
    state.PauseTiming();
    // Copying the fresh workbook is kept out of both the framework's timing and the ms samples.
    tarvex::test::CopyBlankWorkbook("xlsx", book);
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    excel.Init(0, book.c_str(), &layout, 0);
    excel.WritePrt(0, ticket.fields, kItems);
    ms.push_back(Ms(std::chrono::steady_clock::now() - start));
    state.PauseTiming();
    // Shutting the office down is not timed, so every iteration starts a new office.
    excel.DeInit(0);
    state.ResumeTiming();
  }
  SetPercentiles(state, std::move(ms));
}
BENCHMARK(BM_OfficeStartToFirstRow)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
