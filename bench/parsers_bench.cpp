// The reading path under load: bytes through frame assembly into the weight-frame
// parser, and a 300-byte ticket with 20 items through the print-capture parser.
// Every heap allocation is counted, so a frame that allocates shows at once.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "../tests/support/dde_topic.h"
#include "dde/ddeitem.h"
#include "indicator/tessmarkdoc.h"

namespace {
std::atomic<long> allocations{0};
}

// GCC takes free() inside a replaced operator delete for a mismatch; it is not one.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

// Takes the hand-over the way the view does, and runs the parser at once; or,
// deferred, holds the messages until Drain, as a window does while its thread
// is busy, so the frames of one block wait in the hand-over queue together.
class ParsingView : public CView {
 public:
  BOOL PostMessage(UINT msg, WPARAM wp, LPARAM) override {
    if (msg != WM_COMM_FRAME && msg != WM_COMM_PRINT_FRAME) return TRUE;
    if (!deferred) {
      Parse(msg, wp);
    } else if (held_count < kHeld) {
      held[held_count++] = {msg, wp};
    }
    return TRUE;
  }
  void Drain() {
    for (int i = 0; i < held_count; ++i) Parse(held[i].msg, held[i].wp);
    held_count = 0;
  }
  long frames = 0;
  bool deferred = false;

 private:
  void Parse(UINT msg, WPARAM wp) {
    auto* doc = static_cast<CTessmarkDoc*>(GetDocument());
    if (msg == WM_COMM_FRAME) {
      doc->OnDataFrame(static_cast<UINT>(wp));
    } else {
      doc->CommReceivePrt(static_cast<int>(wp));
    }
    ++frames;
  }
  struct Held {
    UINT msg;
    WPARAM wp;
  };
  static constexpr int kHeld = 256;
  Held held[kHeld] = {};
  int held_count = 0;
};

// The built-in profile as it compiles.
void DefaultProfile(DevProfileBlock& b) {
  CDevProfile profile;
  profile.Compile(b);
}

struct BenchDoc {
  BenchDoc() {
    DdeInitializeA(&DdeInst, nullptr, 0, 0);
    XlTableFormat = RegisterClipboardFormatA("XlTable");
    doc = new CTessmarkDoc;
    tarvex::test::MakeDdeTopic(*doc, "Bench");
    DefaultProfile(doc->ProfileBlock);
    doc->AddView(&view);
  }
  ~BenchDoc() {
    doc->RemoveView(&view);
    delete doc;
    DdeUninitialize(DdeInst);
    DdeInst = 0;
  }
  CTessmarkDoc* doc;
  ParsingView view;
};

// 20-byte frames of the built-in layout (weight 1..7, unit 16), the weight
// changing every frame and the unit every other, so the weight items, the unit
// and the display line move with each frame.
std::string WeightStream(int frames) {
  std::string s;
  for (int i = 0; i < frames; ++i) {
    char frame[21];
    std::snprintf(frame, sizeof frame, "\n %6.1f        %c  \r", 1000.0 + i % 50,
                  i % 2 ? 'k' : 'l');
    s.append(frame, 20);
  }
  return s;
}

// advise: the items have clients; deferred: a block's frames are all cut before
// the first is parsed.
void BM_WeightFrames(benchmark::State& state) {
  BenchDoc bench;
  const bool advise = state.range(0) != 0;
  bench.view.deferred = state.range(1) != 0;
  for (CDDEItem* item : bench.doc->Items) item->AdviseActive = advise;
  const int frames_per_block = 64;
  const std::string stream = WeightStream(frames_per_block);
  const auto* bytes = reinterpret_cast<const BYTE*>(stream.data());
  // Warm up: the items' strings reach their final size once.
  bench.doc->AssembleFrames(bytes, static_cast<int>(stream.size()));
  bench.view.Drain();
  bench.view.frames = 0;
  const long before = allocations.load();
  for (auto _ : state) {
    bench.doc->AssembleFrames(bytes, static_cast<int>(stream.size()));
    bench.view.Drain();
  }
  const long allocated = allocations.load() - before;
  state.SetItemsProcessed(bench.view.frames);
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(bench.view.frames), benchmark::Counter::kIsRate);
  state.counters["allocs/frame"] =
      bench.view.frames ? static_cast<double>(allocated) / static_cast<double>(bench.view.frames)
                        : 0;
  if (bench.view.frames != static_cast<long>(state.iterations()) * frames_per_block) {
    state.SkipWithError("frames were lost");
  }
}
BENCHMARK(BM_WeightFrames)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"advise", "deferred"});

// A ticket of 300 bytes: STX, 12 lines of 24 characters, 20 items (12 line items,
// 6 after-tag items, 2 before-tag items), check digits and the end.
std::string Ticket() {
  std::string t = "\x02";
  const char* labels[] = {"TICKET",  "DATE",   "TIME", "TRUCK", "DRIVER", "CARRIER",
                          "PRODUCT", "ORIGIN", "DEST", "GROSS", "TARE",   "NET"};
  for (int i = 0; i < 12; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "%-7s:%10d lb\r\n", labels[i], 1000 + i * 37);
    t += line;
  }
  t.resize(296, ' ');
  t += "3F\r\n";
  return t;
}

void TicketProfile(DevProfileBlock& b) {
  b.PrintStart[0] = 0x02;
  b.PrintStartLen = 1;
  b.Delimiters[0] = '\r';
  b.Delimiters[1] = '\n';
  b.DelimiterLen = 2;
  for (int j = 0; j < 12; ++j) {
    b.Items[j].Flag = static_cast<SHORT>(101 + j);
    b.Items[j].Pos = 9;
    b.Items[j].Name = "L";
  }
  const char* tags[] = {"TI", "DA", "TR", "DR", "PR", "OR", "lb", "lb"};
  for (int j = 12; j < 20; ++j) {
    DevProfileBlockItem& item = b.Items[j];
    std::memcpy(item.Tag, tags[j - 12], 2);
    item.TagLen = 2;
    item.Flag = j < 18 ? 5 : 0;
    item.Len = 12;
    item.Name = "T";
  }
}

void BM_PrintCapture(benchmark::State& state) {
  BenchDoc bench;
  TicketProfile(bench.doc->ProfileBlock);
  bench.doc->ConnType = 2;
  const std::string ticket = Ticket();
  const auto length = static_cast<int>(ticket.size());
  for (auto _ : state) {
    bench.doc->QueueFrame(WM_COMM_PRINT_FRAME, reinterpret_cast<const BYTE*>(ticket.data()),
                          length);
    bench.doc->CommReceivePrt(length + 1);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
  state.counters["tickets/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrintCapture);

}  // namespace

BENCHMARK_MAIN();
