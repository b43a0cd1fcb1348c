// Byte-exact rendering of the items, the update rule and the document's item table.
#include "dde/ddeitem.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/advise_recorder.h"
#include "support/comma_locale.h"

namespace {

using tarvex::test::AdviseRecorder;

using Bytes = std::vector<BYTE>;

Bytes Fetch(HDDEDATA h) {
  Bytes out;
  DdeCopyData(h, out);
  DdeFreeDataHandle(h);
  return out;
}

Bytes Header(BYTE type, BYTE size) {
  return {0x10, 0, 4, 0, 1, 0, 1, 0, type, 0, size, 0};
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes DoubleBytes(double v) {
  Bytes b(8);
  std::memcpy(b.data(), &v, 8);
  return b;
}

Bytes Text(const char* s) {
  return Bytes(s, s + std::strlen(s) + 1);
}

class DdeItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DdeInitializeA(&DdeInst, nullptr, 0, 0), DMLERR_NO_ERROR);
    XlTableFormat = RegisterClipboardFormatA("XlTable");
  }
  void TearDown() override {
    DdeUninitialize(DdeInst);
    DdeInst = 0;
    XlTableFormat = 0;
  }
};

struct RenderCase {
  const char* label;
  std::function<std::unique_ptr<CDDEItem>()> make;
  Bytes text;
  Bytes xltable;
};

template <typename Item, typename V>
std::unique_ptr<CDDEItem> Make(const char* name, V v) {
  auto item = std::make_unique<Item>(name);
  item->Value = v;
  return item;
}
auto Dbl(double v) {
  return Make<CDDEItemDbl>("WT", v);
}
auto Int(int v) {
  return Make<CDDEItemInt>("CNT", v);
}
auto Short(SHORT v) {
  return Make<CDDEItemShort>("UNITS", v);
}
auto Str(const char* v) {
  return Make<CDDEItemStr>("STAT", v);
}
auto Bool(int v) {
  return Make<CDDEItemBool>("OC", v);
}

TEST_F(DdeItemTest, RendersTextAndXlTableBlocks) {
  std::string banner = kDdeBanner;
  Bytes banner_block = Concat(Header(0x02, 56), {55});
  banner_block.insert(banner_block.end(), banner.begin(), banner.end());
  const RenderCase cases[] = {
      {"WT 12.5", [] { return Dbl(12.5); }, Text("12.5"),
       Concat(Header(0x01, 8), DoubleBytes(12.5))},
      {"WT -0.25", [] { return Dbl(-0.25); }, Text("-0.25"),
       Concat(Header(0x01, 8), DoubleBytes(-0.25))},
      {"WT large", [] { return Dbl(1234567.0); }, Text("1.23457e+06"),
       Concat(Header(0x01, 8), DoubleBytes(1234567.0))},
      {"CNT as float", [] { return Int(-42); }, Text("-42"),
       Concat(Header(0x01, 8), DoubleBytes(-42.0))},
      {"UNITS", [] { return Short(2); }, Text("2"), Concat(Header(0x06, 2), {2, 0})},
      {"short negative", [] { return Short(-2); }, Text("-2"),
       Concat(Header(0x06, 2), {0xFE, 0xFF})},
      {"OC clear", [] { return Bool(0); }, Text("0"), Concat(Header(0x03, 2), {0, 0})},
      {"OC set", [] { return Bool(1); }, Text("1"), Concat(Header(0x03, 2), {1, 0})},
      {"bool low byte", [] { return Bool(0x102); }, Text("1"), Concat(Header(0x03, 2), {2, 0})},
      {"STAT blanks", [] { return Str("  "); }, Text("  "), Concat(Header(0x02, 3), {2, ' ', ' '})},
      {"STAT empty", [] { return Str(""); }, Text(""), Concat(Header(0x02, 1), {0})},
      {"INFO banner", [] { return Str(kDdeBanner); }, Text(kDdeBanner), banner_block},
  };
  for (const RenderCase& c : cases) {
    auto item = c.make();
    EXPECT_EQ(Fetch(item->Render(CF_TEXT)), c.text) << c.label;
    EXPECT_EQ(Fetch(item->Render(XlTableFormat)), c.xltable) << c.label;
    // Any format other than XlTable gets the text form.
    EXPECT_EQ(Fetch(item->Render(0x1234)), c.text) << c.label;
  }
  EXPECT_EQ(Fetch(Dbl(12.5)->Render(XlTableFormat)).size(), 20u);
  EXPECT_EQ(Fetch(Bool(1)->Render(XlTableFormat)).size(), 14u);
  EXPECT_EQ(Fetch(Str(kDdeBanner)->Render(XlTableFormat)).size(), 68u);
}

TEST_F(DdeItemTest, LongStringBlockKeepsLengthByteAndCharactersInStep) {
  struct Case {
    size_t length;
    size_t kept;
  };
  for (Case c : {Case{115, 115}, Case{200, 200}, Case{255, 255}, Case{300, 255}, Case{1000, 255}}) {
    std::string value(c.length, 'x');
    Bytes block = Fetch(Str(value.c_str())->Render(XlTableFormat));
    ASSERT_EQ(block.size(), 13 + c.kept) << c.length;
    EXPECT_EQ(block[12], static_cast<BYTE>(c.kept)) << c.length;
    EXPECT_EQ(block[10] | (block[11] << 8), static_cast<int>(c.kept + 1)) << c.length;
  }
}

// Other programs read a point as the decimal separator, whatever locale this
// program runs in.
TEST_F(DdeItemTest, TextKeepsItsPointUnderADecimalCommaLocale) {
  tarvex::test::ScopedCommaLocale comma;
  if (!comma.ok()) GTEST_SKIP() << "no de_DE.UTF-8 locale on this system (scripts/setup builds it)";
  const bool writes_comma = tarvex::test::ScopedCommaLocale::WritesComma();
  const Bytes wt = Fetch(Dbl(12.5)->Render(CF_TEXT));
  const Bytes large = Fetch(Dbl(1234567.0)->Render(CF_TEXT));
  const Bytes cnt = Fetch(Int(-42)->Render(CF_TEXT));
  comma.Restore();
  ASSERT_TRUE(writes_comma) << "the locale does not write a decimal comma";
  EXPECT_EQ(wt, Text("12.5"));
  EXPECT_EQ(large, Text("1.23457e+06"));
  EXPECT_EQ(cnt, Text("-42"));
}

TEST_F(DdeItemTest, BeforeXlTableIsRegisteredOnlyTextIsRendered) {
  XlTableFormat = 0;
  EXPECT_EQ(Fetch(Dbl(12.5)->Render(0)), Text("12.5"));
}

TEST_F(DdeItemTest, UpdateRuleStoresChangesAndAdvisesOnlyActiveItems) {
  AdviseRecorder sink;
  DdeSetAdviseSink(DdeInst, &sink);
  HSZ topic = DdeCreateStringHandleA(DdeInst, "Scale", CP_WINANSI);

  CDDEItemDbl wt("WT");
  CDDEItemStr stat("STAT");
  EXPECT_TRUE(wt.Update(1.5, topic));  // changed, but nobody listens
  EXPECT_TRUE(sink.advised.empty());
  wt.AdviseActive = 1;
  stat.AdviseActive = 1;

  struct Step {
    std::function<bool()> write;
    bool changed;
    std::vector<std::string> advised;
  };
  const double nan = std::nan("");
  const Step steps[] = {
      {[&] { return wt.Update(1.5, topic); }, false, {}},
      {[&] { return wt.Update(2.0, topic); }, true, {"WT"}},
      {[&] { return wt.Update(nan, topic); }, true, {"WT"}},
      {[&] { return wt.Update(nan, topic); }, true, {"WT"}},  // NaN always differs
      {[&] { return stat.Update("OC", topic); }, true, {"STAT"}},
      {[&] { return stat.Update("OC", topic); }, false, {}},
      {[&] {
         stat.Set("OC", topic);
         return true;
       },
       true,
       {"STAT"}},  // Set always advises
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    sink.advised.clear();
    EXPECT_EQ(steps[i].write(), steps[i].changed) << "step " << i;
    EXPECT_EQ(sink.advised, steps[i].advised) << "step " << i;
  }
  EXPECT_EQ(stat.Value, "OC");
  DdeSetAdviseSink(DdeInst, nullptr);
  DdeFreeStringHandle(DdeInst, topic);
}

TEST_F(DdeItemTest, TableCreatesFourteenTypedItemsFoundWithoutRegardToCase) {
  CDDEItem* items[DdeItemCount] = {};
  CreateDDEItems(items);
  const int types[DdeItemCount] = {3, 0, 3, 3, 4, 4, 4, 4, 2, 2, 1, 0, 0, 0};
  for (int i = 0; i < DdeItemCount; ++i) {
    ASSERT_NE(items[i], nullptr);
    EXPECT_EQ(items[i]->GetType(), types[i]) << kDdeItemTable[i].name;
    EXPECT_EQ(items[i]->AdviseActive, 0);
  }
  struct Case {
    const char* name;
    int index;  // -1: no such item
  };
  for (Case c : {Case{"STR", 0}, Case{"wt", 1}, Case{"Units", 8}, Case{"wt3", 13}, Case{"WT4", -1},
                 Case{"", -1}}) {
    HSZ h = DdeCreateStringHandleA(DdeInst, c.name, CP_WINANSI);
    EXPECT_EQ(FindItemIn(items, h), c.index < 0 ? nullptr : items[c.index]) << c.name;
    DdeFreeStringHandle(DdeInst, h);
  }
  EXPECT_EQ(CreateDDEItem(5, "X"), nullptr);
  DeleteDDEItems(items);
  for (CDDEItem* item : items) EXPECT_EQ(item, nullptr);
}

}  // namespace

namespace {

TEST_F(DdeItemTest, TextItemsStartBlank) {
  CDDEItem* items[DdeItemCount] = {};
  CreateDDEItems(items);
  EXPECT_EQ(static_cast<CDDEItemStr*>(items[ItemSTR])->Value, "                    ");
  EXPECT_EQ(static_cast<CDDEItemStr*>(items[ItemSTAT])->Value, "  ");
  EXPECT_EQ(static_cast<CDDEItemStr*>(items[ItemINFO])->Value, "");
  DeleteDDEItems(items);
}

}  // namespace
