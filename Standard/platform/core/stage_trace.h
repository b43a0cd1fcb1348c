// Time stamps of a weight frame's road from the serial port to a DDE client's
// line, for the advise latency benchmark (bench/dde_advise_bench.cpp). Off
// unless the process starts with TARVEX_STAGE_TRACE naming a table file that
// the benchmark made; then every stamp is one clock read and one store into
// that file's shared mapping, nothing allocated. Off, a stamp is one load and
// a branch.
//
// The table holds, per stage and lane (an indicator index, or the lane that
// TARVEX_STAGE_TRACE_LANE gives a client process), the times in the order the
// stamps came: the n-th stamp of a lane belongs to its n-th frame.
#pragma once

#include <atomic>
#include <cstdint>

namespace stage_trace {

enum Stage : std::uint32_t {
  ReaderWoke,  // the reader thread's event wait returned for the bytes that ended the frame
  HandedOver,  // the frame is queued; its message goes to the view next
  Parsing,     // the user-interface thread took the frame (OnDataFrame)
  ClientGot,   // the client's callback has the advise
  ClientLine,  // the client writes its line to its standard output (just before)
  kStages
};

// The file's layout; the benchmark makes it, the traced processes map it.
struct Table {
  static constexpr std::uint32_t kMagic = 0x54535431;  // "TST1"
  static constexpr std::uint32_t kLanes = 20;
  static constexpr std::uint32_t kSlots = 2048;
  std::uint32_t magic;
  std::atomic<std::uint32_t> armed;  // stamps count only while it is 1
  std::atomic<std::uint32_t> count[kStages][kLanes];
  std::int64_t held[kStages][kLanes];        // see Hold
  std::int64_t ns[kStages][kLanes][kSlots];  // CLOCK_MONOTONIC
};

// Maps the table file at `path`, making it first (all zeros: not armed) when
// `make`; nullptr when it cannot be made, mapped or is no table.
Table* MapTable(const char* path, bool make);
void UnmapTable(Table* table);

// The table TARVEX_STAGE_TRACE names, mapped; nullptr when it names none.
Table* OpenFromEnvironment();

// The table of this process, or nullptr when tracing is off: mapped once, as
// the process starts. A plain pointer, so that a stamp with tracing off costs
// the reading path one load and a branch.
extern Table* const process_table;
inline Table* Active() {
  return process_table;
}

// The lane TARVEX_STAGE_TRACE_LANE names (0 when unset).
std::uint32_t OwnLane();

void StampInto(Table& table, Stage stage, std::uint32_t lane);
void HoldInto(Table& table, Stage stage, std::uint32_t lane);

// Appends now to the stage's times of the lane.
inline void Stamp(Stage stage, std::uint32_t lane) {
  if (Table* table = Active()) [[unlikely]]
    StampInto(*table, stage, lane);
}
// Keeps now for the lane without appending: for a stage whose frame is not
// known yet (a read that may or may not end one). Committing appends the kept
// time.
inline void Hold(Stage stage, std::uint32_t lane) {
  if (Table* table = Active()) [[unlikely]]
    HoldInto(*table, stage, lane);
}
// Appends the time kept for `held`, then now for `stage`, in one call.
void CommitThenStampInto(Table& table, Stage held, Stage stage, std::uint32_t lane);
inline void CommitThenStamp(Stage held, Stage stage, std::uint32_t lane) {
  if (Table* table = Active()) [[unlikely]]
    CommitThenStampInto(*table, held, stage, lane);
}

}  // namespace stage_trace
