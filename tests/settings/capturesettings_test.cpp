#include "settings/capturesettings.h"

#include <gtest/gtest.h>

#include <cstring>

#include "file_bytes.h"

using namespace tarvex::test;  // NOLINT: test helpers

namespace {

class CaptureSettingsTest : public tarvex::test::SettingsTest {
 protected:
  Bytes Store(CCaptureSettings& c) {
    auto path = Path("cap.bin");
    CFile f;
    EXPECT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    CArchive ar(&f, CArchive::store);
    c.Serialize(ar);
    ar.Close();
    f.Close();
    return ReadBytes(path);
  }
  // Loads `bytes` into `c`; returns the 32-bit word stored after the record, which
  // shows whether the reader stopped exactly at the record's end.
  std::int32_t Load(const Bytes& bytes, CCaptureSettings& c) {
    auto path = Path("cap.bin");
    WriteBytes(path, FileBytes().Append(bytes).Int(0x5A5A5A5A).bytes);
    CFile f;
    EXPECT_TRUE(f.Open(path.c_str(), CFile::modeRead));
    CArchive ar(&f, CArchive::load);
    c.Serialize(ar);
    std::int32_t after = 0;
    ar >> after;
    return after;
  }
};

TEST_F(CaptureSettingsTest, FreshRecordStoresTheDefaultLayout) {
  CCaptureSettings c;
  FileBytes want;
  want.Int(2).Int(5).Str("A").Str("B").Int(5).Str("C").Str("D").Int(5).Str("E").Int(20);
  for (char letter = 'F'; letter <= 'Y'; ++letter) want.Str(std::string(1, letter));
  want.Int(3);
  for (int i = 0; i < 6; ++i) want.Str("");
  EXPECT_EQ(Store(c), want.bytes);
}

TEST_F(CaptureSettingsTest, PlatformPairsAlternateStableAndTimed) {
  CCaptureSettings c;
  c.StablePlatformColumns[0] = "S1";
  c.TimedPlatformColumns[0] = "T1";
  Bytes got = Store(c);
  // The platform part closes the record: its count, then stable 1, timed 1, stable 2 ...
  Bytes want = FileBytes().Int(3).Str("S1").Str("T1").Str("").Str("").Str("").Str("").bytes;
  ASSERT_GE(got.size(), want.size());
  EXPECT_EQ(Bytes(got.end() - static_cast<long>(want.size()), got.end()), want);
}

struct CountCase {
  const char* what;
  int schema;
  int items;
  int platforms;
};

void PrintTo(const CountCase& c, std::ostream* os) {
  *os << c.what;
}

class CaptureCounts : public CaptureSettingsTest,
                      public ::testing::WithParamInterface<CountCase> {};

TEST_P(CaptureCounts, LoadFillsAtMostTheFixedCountAndStaysAligned) {
  const CountCase& k = GetParam();
  CCaptureSettings stored;
  for (int i = 0; i < 20; ++i) stored.ItemColumns[i] = ("col" + std::to_string(i)).c_str();
  for (int p = 0; p < 3; ++p) {
    stored.StablePlatformColumns[p] = ("s" + std::to_string(p)).c_str();
    stored.TimedPlatformColumns[p] = ("t" + std::to_string(p)).c_str();
  }
  FileBytes file;
  IndLayout layout;
  layout.capture_schema = k.schema;
  layout.item_column_count = k.items;
  layout.platform_pair_count = k.platforms;
  AppendCapture(file, stored, layout);

  CCaptureSettings got;
  if (k.schema > 1 && k.platforms > 3) {
    // Three pairs are read; what follows them (the fourth pair here) is where the
    // next field of the settings file is read from.
    const Bytes fourth = FileBytes().Str("extra stable").bytes;
    std::int32_t next = 0;
    std::memcpy(&next, fourth.data(), sizeof next);
    EXPECT_EQ(Load(file.bytes, got), next) << "the reader did not stop after three pairs";
  } else {
    EXPECT_EQ(Load(file.bytes, got), 0x5A5A5A5A) << "misaligned after the record";
  }
  CCaptureSettings fresh;
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(got.ItemColumns[i], i < k.items ? stored.ItemColumns[i] : fresh.ItemColumns[i]) << i;
  for (int p = 0; p < 3; ++p) {
    bool loaded = k.schema > 1 && p < k.platforms;
    EXPECT_EQ(got.StablePlatformColumns[p], loaded ? stored.StablePlatformColumns[p] : "") << p;
    EXPECT_EQ(got.TimedPlatformColumns[p], loaded ? stored.TimedPlatformColumns[p] : "") << p;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CaptureCounts,
                         ::testing::Values(CountCase{"fixed", 2, 20, 3},
                                           CountCase{"items above", 2, 25, 3},
                                           CountCase{"items below", 2, 5, 3},
                                           CountCase{"no items", 2, 0, 3},
                                           CountCase{"negative items", 2, -4, 3},
                                           CountCase{"schema 1 no platforms", 1, 20, 0},
                                           CountCase{"platforms below", 2, 20, 1},
                                           CountCase{"platforms above", 2, 20, 5}),
                         CaseName());

TEST_F(CaptureSettingsTest, ItemCountOfFiveKeepsTheLaterLetters) {
  CCaptureSettings stored;
  for (int i = 0; i < 5; ++i) stored.ItemColumns[i] = "Z";
  FileBytes file;
  IndLayout layout;
  layout.item_column_count = 5;
  AppendCapture(file, stored, layout);
  CCaptureSettings got;
  Load(file.bytes, got);
  EXPECT_EQ(got.ItemColumns[4], "Z");
  EXPECT_EQ(got.ItemColumns[5], "K");
  EXPECT_EQ(got.ItemColumns[19], "Y");
}

}  // namespace
