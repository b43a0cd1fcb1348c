// The 30-line history: the ring, the broadcast's part in it and the "!" replacement.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "netserver/netserver.h"

namespace {

class HistoryTest : public testing::Test {
 protected:
  void TearDown() override { StopHttpServer(); }
  static std::string Text() {
    CString out;
    GetHistoryText(out);
    return out.str();
  }
};

TEST_F(HistoryTest, ThirtyOneLinesKeepTheLastThirtyOldestFirst) {
  std::string expected;
  for (int i = 1; i <= 31; ++i) {
    AddHistoryLine(CString(std::to_string(i)));
    if (i >= 2) expected += std::to_string(i);
  }
  EXPECT_EQ(Text(), expected);
  // Another full turn of the ring keeps the order.
  expected.clear();
  for (int i = 32; i <= 61; ++i) {
    AddHistoryLine(CString(std::to_string(i)));
    expected += std::to_string(i);
  }
  EXPECT_EQ(Text(), expected);
}

TEST_F(HistoryTest, BroadcastStoresOnlyWhenAsked) {
  BroadcastLine("  one\r\n", FALSE);
  EXPECT_EQ(Text(), "");
  BroadcastLine("  two\r\n", TRUE);
  BroadcastLine("  three\r\n", TRUE);
  EXPECT_EQ(Text(), "  two\r\n  three\r\n");
}

TEST_F(HistoryTest, ReplacementMatchesTheFirstSixteenCharactersExactly) {
  const CString line = "  03/05/2017,14:05:09,  1234.5,1\r\n";
  struct Case {
    const char* request;
    std::string history_after;
  };
  const Case cases[] = {
      {"!  03/05/2017,15:00:00", "  03/05/2017,14:05:09,  1234.5,1\r\n"},
      {"!  03/05/2017,14:05:09,  1.0,1", "  03/05/2017,14:05:09,  1.0,1\r"},
      // A shorter key would only match a line that short.
      {"!  03/05/2017,1", "  03/05/2017,14:05:09,  1234.5,1\r\n"},
  };
  for (const Case& c : cases) {
    StopHttpServer();
    AddHistoryLine("  first line here\r\n");
    AddHistoryLine(line);
    ReplaceHistoryLine(c.request);
    EXPECT_EQ(Text(), "  first line here\r\n" + c.history_after) << c.request;
  }
}

TEST_F(HistoryTest, ReplacementOfAnEmptyHistoryChangesNothing) {
  ReplaceHistoryLine("!");
  ReplaceHistoryLine("!anything");
  EXPECT_EQ(Text(), "");
}

TEST_F(HistoryTest, ReplacementTakesTheLowestSlotNotTheOldestLine) {
  // 32 lines: slots 0 and 1 hold the two newest; slot 2 the oldest. Lines 2 and
  // 32 both start with the same 16 characters.
  for (int i = 1; i <= 32; ++i) {
    char line[40];
    std::snprintf(line, sizeof line, "%s%02d\r\n",
                  i == 32 || i == 3 ? "  same-prefix-xx" : "  line--", i);
    AddHistoryLine(line);
  }
  ReplaceHistoryLine("!  same-prefix-xxNEW");
  std::string text = Text();
  EXPECT_NE(text.find("  same-prefix-xx03\r\n"), std::string::npos);
  EXPECT_EQ(text.find("  same-prefix-xx32"), std::string::npos);
  EXPECT_TRUE(text.ends_with("  same-prefix-xxNEW\r")) << text;
}

}  // namespace
