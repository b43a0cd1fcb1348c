// The in-process string and data handles that the items and the server rely on.
#include "platform/dde/ddeml.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

class DdemlTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(DdeInitializeA(&inst_, nullptr, 0, 0), DMLERR_NO_ERROR); }
  void TearDown() override { DdeUninitialize(inst_); }

  std::string Text(HSZ hsz) {
    char buf[64];
    DdeQueryStringA(inst_, hsz, buf, sizeof buf, CP_WINANSI);
    return buf;
  }

  DWORD inst_ = 0;
};

TEST_F(DdemlTest, StringHandlesCompareWithoutCaseAndAreShared) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"WT", "wt", 0}, {"Units", "UNITS", 0}, {"WT", "WT1", -1}, {"STR", "STAT", 1}, {"", "", 0},
  };
  for (const Case& c : cases) {
    HSZ a = DdeCreateStringHandleA(inst_, c.a, CP_WINANSI);
    HSZ b = DdeCreateStringHandleA(inst_, c.b, CP_WINANSI);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(DdeCmpStringHandles(a, b), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(DdeCmpStringHandles(b, a), -c.expected) << c.b << " vs " << c.a;
    DdeFreeStringHandle(inst_, a);
    DdeFreeStringHandle(inst_, b);
  }
  HSZ some = DdeCreateStringHandleA(inst_, "X", CP_WINANSI);
  EXPECT_EQ(DdeCmpStringHandles(nullptr, some), -1);
  EXPECT_EQ(DdeCmpStringHandles(some, nullptr), 1);
  DdeFreeStringHandle(inst_, some);
}

TEST_F(DdemlTest, StringHandleLivesUntilItsLastReferenceIsFreed) {
  HSZ first = DdeCreateStringHandleA(inst_, "Scale1", CP_WINANSI);
  HSZ second = DdeCreateStringHandleA(inst_, "SCALE1", CP_WINANSI);
  EXPECT_EQ(first, second);
  EXPECT_EQ(Text(first), "Scale1");  // the first spelling is kept
  EXPECT_TRUE(DdeFreeStringHandle(inst_, first));
  EXPECT_EQ(DdeQueryStringA(inst_, second, nullptr, 0, CP_WINANSI), 6u);
  EXPECT_TRUE(DdeFreeStringHandle(inst_, second));
  EXPECT_FALSE(DdeFreeStringHandle(inst_, second));  // stale: refused, not followed
  EXPECT_EQ(DdeQueryStringA(inst_, second, nullptr, 0, CP_WINANSI), 0u);
}

TEST_F(DdemlTest, QueryStringCutsToTheBuffer) {
  HSZ h = DdeCreateStringHandleA(inst_, "TARVEX", CP_WINANSI);
  char buf[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(DdeQueryStringA(inst_, h, buf, sizeof buf, CP_WINANSI), 6u);
  EXPECT_STREQ(buf, "TAR");
  DdeFreeStringHandle(inst_, h);
}

TEST_F(DdemlTest, DataHandleOwnsACopyAndReadsWithinItsSize) {
  BYTE src[5] = {1, 2, 3, 4, 5};
  HDDEDATA h = DdeCreateDataHandle(inst_, src, sizeof src, 2, nullptr, CF_TEXT, 0);
  ASSERT_NE(h, nullptr);
  src[0] = 99;  // the handle keeps its own copy
  EXPECT_EQ(DdeGetData(h, nullptr, 0, 0), 7u);

  struct Case {
    DWORD max;
    DWORD offset;
    std::vector<BYTE> expected;
  };
  const Case cases[] = {
      {16, 0, {0, 0, 1, 2, 3, 4, 5}},
      {3, 0, {0, 0, 1}},
      {16, 5, {4, 5}},
      {16, 7, {}},
      {16, 100, {}},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> out(16, 0xEE);
    DWORD n = DdeGetData(h, out.data(), c.max, c.offset);
    out.resize(n);
    EXPECT_EQ(out, c.expected) << "max " << c.max << " offset " << c.offset;
  }
  std::vector<BYTE> all(32, 0xEE);
  EXPECT_TRUE(DdeCopyData(h, all));
  EXPECT_EQ(all, (std::vector<BYTE>{0, 0, 1, 2, 3, 4, 5}));
  EXPECT_TRUE(DdeFreeDataHandle(h));
  EXPECT_FALSE(DdeFreeDataHandle(h));
  EXPECT_EQ(DdeGetData(h, nullptr, 0, 0), 0u);
  EXPECT_FALSE(DdeCopyData(h, all));
  EXPECT_TRUE(all.empty());
}

struct RecordingSink : DdeAdviseSink {
  void OnPostAdvise(DWORD, HSZ topic, HSZ item) override { seen.emplace_back(topic, item); }
  std::vector<std::pair<HSZ, HSZ>> seen;
};

TEST_F(DdemlTest, PostAdviseReachesTheInstalledSink) {
  HSZ topic = DdeCreateStringHandleA(inst_, "Scale", CP_WINANSI);
  HSZ item = DdeCreateStringHandleA(inst_, "WT", CP_WINANSI);
  EXPECT_TRUE(DdePostAdvise(inst_, topic, item));  // no sink: nothing to tell
  RecordingSink sink;
  ASSERT_TRUE(DdeSetAdviseSink(inst_, &sink));
  EXPECT_TRUE(DdePostAdvise(inst_, topic, item));
  ASSERT_EQ(sink.seen.size(), 1u);
  EXPECT_EQ(sink.seen[0], std::make_pair(topic, item));
  DdeSetAdviseSink(inst_, nullptr);
  EXPECT_FALSE(DdePostAdvise(inst_ + 1000, topic, item));
}

TEST_F(DdemlTest, UninitializeReleasesTheInstanceHandles) {
  DWORD other = 0;
  ASSERT_EQ(DdeInitializeA(&other, nullptr, 0, 0), DMLERR_NO_ERROR);
  HSZ s = DdeCreateStringHandleA(other, "Topic", CP_WINANSI);
  HDDEDATA d = DdeCreateDataHandle(other, nullptr, 4, 0, s, CF_TEXT, 0);
  EXPECT_TRUE(DdeNameService(other, s, nullptr, DNS_REGISTER));
  EXPECT_TRUE(DdeIsServiceRegistered(other, s));
  EXPECT_TRUE(DdeUninitialize(other));
  EXPECT_EQ(DdeQueryStringA(other, s, nullptr, 0, CP_WINANSI), 0u);
  EXPECT_FALSE(DdeFreeDataHandle(d));
  DWORD again = 5;
  EXPECT_EQ(DdeInitializeA(&again, nullptr, 0, 0), DMLERR_INVALIDPARAMETER);
}

TEST(ClipboardFormat, SameNameSameNumber) {
  UINT a = RegisterClipboardFormatA("XlTable");
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(RegisterClipboardFormatA("xltable"), a);
  EXPECT_NE(RegisterClipboardFormatA("Other"), a);
  EXPECT_EQ(RegisterClipboardFormatA(""), 0u);
}

}  // namespace
