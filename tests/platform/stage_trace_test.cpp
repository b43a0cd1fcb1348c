// The latency benchmark's time stamps: in order per stage and lane, only while
// armed, never outside the table.
#include "platform/core/stage_trace.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

using namespace stage_trace;

// A traced process maps the table the variable names (once, as it starts; here
// again, for the test) and stamps through its own mapping.
TEST(StageTrace, StampsLandInOrderWhileArmedAndStayInTheTable) {
  tarvex::test::TempDir folder;
  const std::string path = (folder / "stages").string();
  Table* bench = MapTable(path.c_str(), true);
  ASSERT_NE(bench, nullptr);
  tarvex::test::ScopedEnv env;
  env.Set("TARVEX_STAGE_TRACE", path);
  Table* traced = OpenFromEnvironment();
  ASSERT_NE(traced, nullptr);
  EXPECT_EQ(Active(), nullptr) << "this process started without the variable";

  StampInto(*traced, Parsing, 3);
  EXPECT_EQ(bench->count[Parsing][3].load(), 0u) << "counted while not armed";

  bench->armed = 1;
  HoldInto(*traced, ReaderWoke, 3);
  HoldInto(*traced, ReaderWoke, 3);  // a later read's wake replaces the earlier one
  const std::int64_t held = bench->held[ReaderWoke][3];
  StampInto(*traced, HandedOver, 3);
  CommitThenStampInto(*traced, ReaderWoke, HandedOver, 3);
  EXPECT_EQ(bench->count[ReaderWoke][3].load(), 1u);
  EXPECT_EQ(bench->ns[ReaderWoke][3][0], held);
  ASSERT_EQ(bench->count[HandedOver][3].load(), 2u);
  EXPECT_LE(held, bench->ns[HandedOver][3][0]);
  EXPECT_LE(bench->ns[HandedOver][3][0], bench->ns[HandedOver][3][1]);
  EXPECT_EQ(bench->count[HandedOver][4].load(), 0u) << "another lane counted";

  // Past the last slot only the count goes on; a lane or stage past the table is ignored.
  for (std::uint32_t i = 0; i < Table::kSlots + 5; ++i) {
    StampInto(*traced, ClientLine, Table::kLanes - 1);
  }
  EXPECT_EQ(bench->count[ClientLine][Table::kLanes - 1].load(), Table::kSlots + 5);
  StampInto(*traced, ClientLine, Table::kLanes);
  StampInto(*traced, kStages, 0);

  bench->armed = 0;
  StampInto(*traced, HandedOver, 3);
  EXPECT_EQ(bench->count[HandedOver][3].load(), 2u) << "counted after disarming";
  UnmapTable(traced);
  UnmapTable(bench);
}

TEST(StageTrace, AFileThatIsNoTableIsNotMapped) {
  tarvex::test::TempDir folder;
  const auto path = folder / "other";
  std::ofstream(path) << std::string(sizeof(Table), 'x');
  EXPECT_EQ(MapTable(path.c_str(), false), nullptr);
  std::ofstream(path, std::ios::trunc) << "short";
  EXPECT_EQ(MapTable(path.c_str(), false), nullptr);
  EXPECT_EQ(MapTable((folder / "missing").c_str(), false), nullptr);
}

}  // namespace
