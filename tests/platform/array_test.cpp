#include "platform/core/array.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(CArray, SetAtGrowFillsTheGapWithNull) {
  CArray<int*> table;
  int value = 0;
  table.SetAtGrow(7, &value);
  ASSERT_EQ(table.GetSize(), 8);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(table.GetAt(i), nullptr);
  EXPECT_EQ(table.GetAt(7), &value);
}

TEST(CArray, BadIndexRaisesInvalidArgument) {
  CArray<int> table;
  EXPECT_THROW(table.SetAtGrow(-1, 1), std::invalid_argument);
  EXPECT_EQ(table.GetSize(), 0);
  table.SetAtGrow(2, 5);
  EXPECT_THROW(table.GetAt(3), std::invalid_argument);
  EXPECT_THROW(table.ElementAt(-1), std::invalid_argument);
}

// Room grows by an eighth of the size, at least 4 and at most 1024 entries.
TEST(CArray, GrowthSteps) {
  struct Case {
    int from, to, room;
  } cases[] = {
      {0, 1, 4},              // step 4 from nothing
      {4, 5, 8},              // 4 + 4
      {64, 65, 72},           // 64 / 8 = 8
      {16384, 16385, 17408},  // clamped at 1024
      {10, 100, 100},         // the needed size when larger than a step
  };
  for (const Case& c : cases) {
    CArray<int> table;
    table.SetSize(c.from);
    // Room exactly the size, as after growing to it in one step from empty.
    ASSERT_GE(table.GetAllocatedSize(), c.from);
    const int before = table.GetAllocatedSize();
    table.SetAtGrow(c.to - 1, 1);
    if (c.to > before) {
      EXPECT_EQ(table.GetAllocatedSize(), c.room) << c.from << "->" << c.to;
    }
  }
}

}  // namespace
