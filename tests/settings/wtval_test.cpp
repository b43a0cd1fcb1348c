#include "settings/wtval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "file_bytes.h"

using namespace tarvex::test;  // NOLINT: test helpers

namespace {

// Every factor against the published one it stands for, each written out as the
// decimal the weighing trade uses, in unit-code order TN (short ton), LB, KG,
// t (metric), ton (long ton). Exact: the factors are stored, not computed.
TEST(ConvertWeight, EachFactorIsThePublishedOne) {
  const struct {
    BYTE from, to;
    double factor;
  } cases[] = {
      {0, 1, 2000},         {0, 2, 907.184},      {0, 3, 0.907184},    {0, 4, 0.8928571},
      {1, 0, 0.0005},       {1, 2, 0.453592},     {1, 3, 0.000453592}, {1, 4, 0.0004464286},
      {2, 0, 0.0011023122}, {2, 1, 2.2046244202}, {2, 3, 0.001},       {2, 4, 0.0009842},
      {3, 0, 1.1023122101}, {3, 1, 2204.6244202}, {3, 2, 1000},        {3, 4, 0.9842065},
      {4, 0, 1.12},         {4, 1, 2240},         {4, 2, 1016.047},    {4, 3, 1.016047},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConvertWeight(1.0, c.from, c.to), c.factor) << int(c.from) << " -> " << int(c.to);
    EXPECT_EQ(ConvertWeight(-3.0, c.from, c.to), -3.0 * c.factor)
        << int(c.from) << " -> " << int(c.to);
  }
  // Not reciprocals of each other: kilograms to pounds is its own factor.
  EXPECT_NE(ConvertWeight(1.0, UnitKilogram, UnitPound), 1.0 / 0.453592);
}

// Every unit to itself is the value unchanged; there and back again comes
// home within the rounding of the published factors.
TEST(ConvertWeight, ThereAndBackComesHome) {
  for (BYTE from = 0; from < 5; ++from) {
    EXPECT_EQ(ConvertWeight(12.5, from, from), 12.5) << int(from);
    for (BYTE to = 0; to < 5; ++to) {
      const double back = ConvertWeight(ConvertWeight(1.0, from, to), to, from);
      EXPECT_NEAR(back, 1.0, 1e-4) << int(from) << " -> " << int(to) << " -> " << int(from);
    }
  }
}

TEST(ConvertWeight, UnknownUnitGivesZero) {
  for (double v : {0.0, 12.5, -7.0})
    for (auto [from, to] : {std::pair{5, 2}, {2, 5}, {255, 0}, {5, 5}})
      EXPECT_EQ(ConvertWeight(v, static_cast<BYTE>(from), static_cast<BYTE>(to)), 0.0);
}

struct RoundCase {
  double value;
  BYTE unit;  // of the value
  BYTE to;
  double step;
  double want;
};

void PrintTo(const RoundCase& c, std::ostream* os) {
  *os << c.value << " unit " << int(c.unit) << " -> " << int(c.to) << " step " << c.step;
}

class GetRounded : public ::testing::TestWithParam<RoundCase> {};

TEST_P(GetRounded, RoundsHalfUpToTheStep) {
  const RoundCase& c = GetParam();
  EXPECT_EQ(CWtVal(c.value, c.unit).GetRounded(c.to, c.step), c.want)
      << c.value << " step " << c.step;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetRounded,
    ::testing::Values(RoundCase{12.34, 2, 2, 0.5, 12.5}, RoundCase{12.24, 2, 2, 0.5, 12.0},
                      RoundCase{12.25, 2, 2, 0.5, 12.5}, RoundCase{-12.25, 2, 2, 0.5, -12.0},
                      RoundCase{0.1 + 0.2, 2, 2, 0.1, 0.3},
                      // Seven digits before the point: the re-parse keeps six of them.
                      RoundCase{1234567.8, 2, 2, 0.1, 1234570.0},
                      RoundCase{1234567.8, 2, 2, 1.0, 1234568.0},
                      RoundCase{1.0, 1, 2, 0.0, 0.453592}, RoundCase{2.0, 4, 0, 0.0, 2.24},
                      RoundCase{5.0, 7, 2, 0.5, 0.0}));

TEST(GetRoundedZeroStep, IsThePlainConversion) {
  for (double v : {0.0, 1e-9, 3.3333333333, -1234.5678, 9.87654321e12})
    for (int from = 0; from < 5; ++from)
      for (int to = 0; to < 5; ++to)
        EXPECT_EQ(CWtVal(v, static_cast<BYTE>(from)).GetRounded(static_cast<BYTE>(to), 0.0),
                  ConvertWeight(v, static_cast<BYTE>(from), static_cast<BYTE>(to)));
}

TEST(GetRoundedNaNStep, GivesNaN) {
  EXPECT_TRUE(std::isnan(CWtVal(1.0, 2).GetRounded(2, std::nan(""))));
}

TEST(IsOnStep, TrueOnlyForValuesOnTheStep) {
  EXPECT_TRUE(CWtVal(12.5, 2).IsOnStep(2, 0.5));
  EXPECT_FALSE(CWtVal(12.3, 2).IsOnStep(2, 0.5));
  EXPECT_FALSE(CWtVal(std::nan(""), 2).IsOnStep(2, 0.5));
  EXPECT_FALSE(CWtVal(12.5, 2).IsOnStep(2, std::nan("")));
}

TEST(WtValOperators, ConvertTheRightOperandIntoTheLeftUnit) {
  CWtVal diff = CWtVal(1.0, UnitLongTon) - CWtVal(2000.0, UnitPound);
  EXPECT_EQ(diff.Unit, UnitLongTon);
  EXPECT_DOUBLE_EQ(diff.Value, 1.0 - 2000.0 * 0.0004464286);
  EXPECT_NEAR(diff.Value, 0.1071428, 1e-7);

  CWtVal times = CWtVal(2.5, 3) * 4.0;
  EXPECT_EQ(times.Value, 10.0);
  EXPECT_EQ(times.Unit, 3);
  CWtVal by_zero = CWtVal(2.5, 1) / 0.0;
  EXPECT_TRUE(std::isinf(by_zero.Value));
  EXPECT_EQ(by_zero.Unit, 1);
}

TEST(WtValArchive, IsTheDoubleThenTheUnitAsAWord) {
  TempDir dir;
  auto path = dir / "w.bin";
  {
    CFile f;
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    CArchive ar(&f, CArchive::store);
    CWtVal(2.5, 3).Serialize(ar);
    ar.Close();
  }
  EXPECT_EQ(ReadBytes(path), FileBytes().Dbl(2.5).Byte(3).Byte(0).Byte(0).Byte(0).bytes);

  // Loading keeps the low 8 bits of the unit word, with no range test.
  WriteBytes(path, FileBytes().Dbl(-1.5).U32(0x1207).bytes);
  CFile f;
  ASSERT_TRUE(f.Open(path.c_str(), CFile::modeRead));
  CArchive ar(&f, CArchive::load);
  CWtVal w;
  w.Serialize(ar);
  EXPECT_EQ(w.Value, -1.5);
  EXPECT_EQ(w.Unit, 7);
  EXPECT_EQ(w.GetRounded(2, 0.0), 0.0);
}

}  // namespace
