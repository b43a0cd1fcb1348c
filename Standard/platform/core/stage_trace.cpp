#include "stage_trace.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

namespace stage_trace {

namespace {

std::int64_t Now() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

// Whether a stamp of (stage, lane) counts now.
bool Counting(const Table& table, Stage stage, std::uint32_t lane) {
  return stage < kStages && lane < Table::kLanes &&
         table.armed.load(std::memory_order_relaxed) == 1;
}

void Append(Table& table, Stage stage, std::uint32_t lane, std::int64_t ns) {
  const std::uint32_t n = table.count[stage][lane].fetch_add(1, std::memory_order_relaxed);
  if (n < Table::kSlots) table.ns[stage][lane][n] = ns;
}

}  // namespace

Table* MapTable(const char* path, bool make) {
  const int fd = ::open(path, O_RDWR | O_CLOEXEC | (make ? O_CREAT | O_TRUNC : 0), 0600);
  if (fd < 0) return nullptr;
  struct stat st {};
  void* map = MAP_FAILED;
  if ((!make || ::ftruncate(fd, sizeof(Table)) == 0) && ::fstat(fd, &st) == 0 &&
      static_cast<std::size_t>(st.st_size) >= sizeof(Table)) {
    map = ::mmap(nullptr, sizeof(Table), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  }
  ::close(fd);
  if (map == MAP_FAILED) return nullptr;
  auto* table = static_cast<Table*>(map);
  // A new file reads as zeros: not armed, nothing counted.
  if (make) table->magic = Table::kMagic;
  if (table->magic != Table::kMagic) {
    UnmapTable(table);
    return nullptr;
  }
  return table;
}

void UnmapTable(Table* table) {
  if (table) ::munmap(table, sizeof(Table));
}

Table* OpenFromEnvironment() {
  const char* path = std::getenv("TARVEX_STAGE_TRACE");
  return path && *path ? MapTable(path, false) : nullptr;
}

std::uint32_t OwnLane() {
  const char* lane = std::getenv("TARVEX_STAGE_TRACE_LANE");
  return lane ? static_cast<std::uint32_t>(std::strtoul(lane, nullptr, 10)) : 0;
}

void StampInto(Table& table, Stage stage, std::uint32_t lane) {
  if (Counting(table, stage, lane)) Append(table, stage, lane, Now());
}

void HoldInto(Table& table, Stage stage, std::uint32_t lane) {
  if (Counting(table, stage, lane)) table.held[stage][lane] = Now();
}

void CommitThenStampInto(Table& table, Stage held, Stage stage, std::uint32_t lane) {
  if (Counting(table, held, lane)) Append(table, held, lane, table.held[held][lane]);
  StampInto(table, stage, lane);
}

// Before main: a stamp from a static initializer that runs earlier finds no
// table and is not counted.
Table* const process_table = OpenFromEnvironment();

}  // namespace stage_trace
