// Field reading of weight frames and the display line, over the compiled profile.
#include "indicator/weightparser_fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "weightparser_profile.h"

namespace {

using tarvex::test::DefaultProfileBlock;
using tarvex::test::SmaProfileBlock;

WeightFrameFields Read(const std::string& frame, const DevProfileBlock& profile) {
  WeightFrameFields f;
  ReadWeightFrame(reinterpret_cast<const BYTE*>(frame.data()), static_cast<int>(frame.size()),
                  profile, f);
  return f;
}

struct FieldCase {
  const char* label;
  std::string frame;
  DevProfileBlock profile;
  int shift;
  int flags[4];
  int unit;
  int mode;
  const char* weight;
  const char* platform1;
};

DevProfileBlock WithPlatform(DevProfileBlock b, SHORT first, SHORT last) {
  b.PlatformStart[0] = first;
  b.PlatformEnd[0] = last;
  return b;
}

DevProfileBlock WithWeight(DevProfileBlock b, SHORT first, SHORT last) {
  b.WtStartPos = first;
  b.WtEndPos = last;
  return b;
}

// A compact layout: weight 1..6, all four status letters at 7, unit at 8, mode at 9.
DevProfileBlock CompactProfile() {
  DevProfileBlock b = DefaultProfileBlock();
  b.DpOffset = 1;
  b.WtEndPos = 6;
  for (SHORT& pos : b.StatusPos) pos = 7;
  for (SHORT& pos : b.UnitPos) pos = 8;
  for (SHORT& pos : b.ModePos) pos = 9;
  return b;
}

TEST(WeightFrameFields, ReadsEveryFieldAtItsPosition) {
  using tarvex::test::SmaFrame;
  const FieldCase cases[] = {
      {"gross stable lb",
       SmaFrame('Z', 'G', ' ', "1234.5", "lb "),
       SmaProfileBlock(),
       0,
       {0, 0, 0, 1},
       1,
       0,
       "1234.5",
       ""},
      {"net in motion kg",
       SmaFrame('O', 'N', 'M', "-12.5", "kg "),
       SmaProfileBlock(),
       0,
       {1, 0, 1, 0},
       2,
       2,
       "-12.5",
       ""},
      {"underload tare t",
       SmaFrame('U', 'T', ' ', "0.0", "t  "),
       SmaProfileBlock(),
       0,
       {0, 1, 0, 0},
       0,
       1,
       "0.0",
       ""},
      {"no unit or mode letter",
       SmaFrame('?', '?', ' ', "12.5", "?  "),
       SmaProfileBlock(),
       0,
       {0, 0, 0, 0},
       -1,
       -1,
       "12.5",
       ""},
      {"blanks inside the weight are left out",
       SmaFrame('Z', 'G', ' ', "1 2 3 4", "lb "),
       SmaProfileBlock(),
       0,
       {0, 0, 0, 1},
       1,
       0,
       "1234",
       ""},
      // With the point the weight is one longer and every letter one further right.
      {"decimal point shifts letters",
       "\n  12.50ZlG\r",
       CompactProfile(),
       1,
       {0, 0, 0, 1},
       1,
       0,
       "12.50",
       ""},
      {"no point, no shift", "\n  1250ZkN\r", CompactProfile(), 0, {0, 0, 0, 1}, 2, 2, "1250", ""},
      {"point at the end position does not shift",
       "\n 1250.ZkN\r",
       CompactProfile(),
       0,
       {0, 0, 0, 1},
       2,
       2,
       "1250.",
       ""},
      {"platform field keeps blanks",
       SmaFrame('Z', 'G', ' ', "1234.5", "lb ", false) + "  12.0\r",
       WithPlatform(SmaProfileBlock(), 19, 24),
       0,
       {0, 0, 0, 1},
       1,
       0,
       "1234.5",
       "  12.0"},
      // Positions past the frame read nothing, even where the work area has old bytes.
      {"short frame: letters and fields outside read nothing",
       "\nZ G\r",
       WithPlatform(SmaProfileBlock(), 30, 60),
       0,
       {0, 0, 0, 1},
       -1,
       0,
       "",
       ""},
      {"weight field clipped at the frame end",
       "\nZ 123",
       WithWeight(SmaProfileBlock(), 3, 40),
       0,
       {0, 0, 0, 1},
       -1,
       -1,
       "123",
       ""},
      {"negative positions read from the first byte",
       "\nZ G 5\r",
       WithWeight(SmaProfileBlock(), -5, 4),
       0,
       {0, 0, 0, 1},
       -1,
       0,
       "\nZG",
       ""},
      {"weight text cut to 19",
       "\n" + std::string(40, '9') + "\r",
       WithWeight(SmaProfileBlock(), 1, 40),
       0,
       {0, 0, 0, 0},
       -1,
       -1,
       "9999999999999999999",
       ""},
  };
  for (const FieldCase& c : cases) {
    WeightFrameFields f = Read(c.frame, c.profile);
    EXPECT_EQ(f.Shift, c.shift) << c.label;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f.Flags[i], c.flags[i]) << c.label << " flag " << i + 1;
    EXPECT_EQ(f.Unit, c.unit) << c.label;
    EXPECT_EQ(f.Mode, c.mode) << c.label;
    EXPECT_STREQ(f.WeightText, c.weight) << c.label;
    EXPECT_EQ(f.WeightLen, static_cast<int>(std::string(c.weight).size())) << c.label;
    EXPECT_STREQ(f.PlatformTexts[0], c.platform1) << c.label;
    EXPECT_FALSE(f.PlatformUsed[1]) << c.label;
  }
}

// The weight and platform texts as numbers: a leading "+" is skipped, text
// that is no number reads as 0, a value out of range as atof gives it.
TEST(WeightFrameFields, WeightTextsReadAsNumbers) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"+0012.5", 12.5}, {"  +7", 7.0}, {"-0003.25", -3.25}, {"\t 42 lb", 42.0},    {"+-1", 0.0},
      {"", 0.0},         {"kg", 0.0},   {"1e999", HUGE_VAL}, {"-1e999", -HUGE_VAL}, {"1e-999", 0.0},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadWeightNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(WeightFrameFields, DisplayLineLayout) {
  struct Case {
    const char* label;
    const char* weight;
    int unit, mode, status, shift;
    const char* line;
  };
  const Case cases[] = {
      {"short weight right-aligned in six", "12.5", 1, 0, 0, 0, "  12.5  LB G        "},
      {"status and tonne", "-3.25", 3, 2, 3, 0, " -3.25  t  N MO     "},
      {"shifted by the point", "12.50", 2, 1, 1, 1, " 12.50   KG T OC    "},
      {"long ton label", "1234567", 4, 0, 4, 0, "1234567  to G CZ    "},
      {"eleven characters fill the line", "12345678901", 1, 0, 1, 0, "12345678901  LB G OC"},
      {"longer weight: fields cut at 20", "1234567890123", 1, 0, 1, 0, "1234567890123  LB G "},
      {"19 characters", "1234567890123456789", 1, 0, 1, 1, "1234567890123456789 "},
      {"unit out of range shows nothing", "1", 9, 0, 0, 0, "     1     G        "},
  };
  for (const Case& c : cases) {
    char line[kDisplayLineLength + 1];
    BuildDisplayLine(line, c.weight, static_cast<int>(std::string(c.weight).size()), c.unit, c.mode,
                     c.status, c.shift);
    EXPECT_STREQ(line, c.line) << c.label;
  }
}

}  // namespace
