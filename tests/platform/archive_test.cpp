/*
 * Round-trips values through CArchive over a real file in a temp folder. StoreWith runs a
 * store-mode fill and returns the file's bytes, and LoadFrom writes given bytes and hands a
 * load-mode archive to a checker. The tests pin the byte layout of integers, doubles, widened and
 * narrowed values and length-prefixed strings, and check that input running short raises an
 * end-of-file CArchiveException.
 */
#include "platform/core/archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

using tarvex::test::ReadBytes;
using tarvex::test::TempDir;
using tarvex::test::WriteBytes;
using Bytes = std::vector<unsigned char>;

namespace {

Bytes StoreWith(const TempDir& dir, void (*fill)(CArchive&)) {
  auto path = dir / "a.bin";
  CFile f;
  EXPECT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
  CArchive ar(&f, CArchive::store);
  fill(ar);
  // The archive is closed before its file, so whatever it still buffers is written while the file
  // is open and ReadBytes sees it.
  ar.Close();
  f.Close();
  return ReadBytes(path);
}

// Loads `bytes` through a fresh archive and hands it to `read`.
template <typename F>
void LoadFrom(const TempDir& dir, const Bytes& bytes, F read) {
  auto path = dir / "in.bin";
  WriteBytes(path, bytes);
  CFile f;
  ASSERT_TRUE(f.Open(path.c_str(), CFile::modeRead));
  CArchive ar(&f, CArchive::load);
  read(ar);
}

}  // namespace

TEST(Archive, IntegersAndDoublesAreLittleEndianAndWidened) {
  TempDir dir;
  Bytes got = StoreWith(dir, [](CArchive& ar) {
    ar << 500 << 2.5;
    ar.StoreWidened16(static_cast<SHORT>(-2));
    ar.StoreWidened8(static_cast<BYTE>(0xF0));
  });
  // Traced layout: 500 = 0x1F4 gives F4 01 00 00, 2.5 is a little-endian double ending in 04 40,
  // -2 is sign-extended to FE FF FF FF, and 0xF0 is zero-extended to F0 00 00 00, 20 bytes in all.
  Bytes want = {0xF4, 0x01, 0,    0,    0,    0,    0,    0, 0, 0,
                0x04, 0x40, 0xFE, 0xFF, 0xFF, 0xFF, 0xF0, 0, 0, 0};
  EXPECT_EQ(got, want);
}

TEST(Archive, NarrowingKeepsOnlyTheLowBits) {
  TempDir dir;
  // 70000 = 0x00011170; its low 16 bits are 0x1170 = 4464.
  LoadFrom(dir, {0x70, 0x11, 0x01, 0x00, 0x34, 0x12, 0, 0}, [](CArchive& ar) {
    EXPECT_EQ(ar.LoadNarrowed16(), 4464);
    EXPECT_EQ(ar.LoadNarrowed8(), 0x34);
  });
}

struct PrefixCase {
  size_t length;
  Bytes prefix;
};

void PrintTo(const PrefixCase& c, std::ostream* os) {
  *os << c.length << " characters";
}

class ArchiveStringPrefix : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(ArchiveStringPrefix, StoresTheRightPrefixAndLoadsBack) {
  TempDir dir;
  const auto& c = GetParam();
  // Static because the lambda must stay captureless to convert to StoreWith's function pointer.
  static std::string text;
  text.assign(c.length, 'x');
  Bytes got = StoreWith(dir, [](CArchive& ar) { ar << CString(text); });
  ASSERT_EQ(got.size(), c.prefix.size() + c.length);
  EXPECT_EQ(Bytes(got.begin(), got.begin() + static_cast<long>(c.prefix.size())), c.prefix);
  LoadFrom(dir, got, [&](CArchive& ar) {
    CString back;
    ar >> back;
    EXPECT_EQ(back.GetLength(), static_cast<int>(c.length));
  });
}

// Under 255 characters the count is one byte. From 255 up to 0xFFFD it is a 0xFF marker and a
// 16-bit count, so 255 gives FF FF 00. From 0xFFFE up it is FF FF FF and a 32-bit count, so 70000
// gives 70 11 01 00.
INSTANTIATE_TEST_SUITE_P(
    Lengths, ArchiveStringPrefix,
    ::testing::Values(PrefixCase{0, {0x00}}, PrefixCase{7, {0x07}}, PrefixCase{254, {0xFE}},
                      PrefixCase{255, {0xFF, 0xFF, 0x00}}, PrefixCase{0xFFFD, {0xFF, 0xFD, 0xFF}},
                      PrefixCase{0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
                      PrefixCase{70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}}));

TEST(Archive, SixteenBitCharacterStringsAreAcceptedOnLoad) {
  TempDir dir;
  // Marker 0xFF 0xFFFE, then a one-byte count of 5 characters of 2 bytes each:
  // those of the 8-bit range (0x80-0xFF too) stay, others become '?'.
  LoadFrom(dir, {0xFF, 0xFE, 0xFF, 0x05, 'C', 0, 'O', 0, 0xE9, 0, 0xFF, 0, 0x3A, 0x04, 0x02, 'Z'},
           [](CArchive& ar) {
             CString s;
             ar >> s;
             // 0x043A lies outside the 8-bit range, so the fifth character becomes '?'. The
             // trailing 'Z' is never read.
             EXPECT_EQ(s, "CO\xE9\xFF?");
             BYTE tail = 0;
             ar >> tail;
             EXPECT_EQ(tail, 0x02);
           });
}

struct TruncatedCase {
  const char* name;
  Bytes bytes;
};

class ArchiveTruncated : public ::testing::TestWithParam<TruncatedCase> {};

TEST_P(ArchiveTruncated, RaisesEndOfFile) {
  TempDir dir;
  LoadFrom(dir, GetParam().bytes, [](CArchive& ar) {
    try {
      CString s;
      ar >> s;
      int v = 0;
      ar >> v;
      FAIL() << "no error raised";
    } catch (const CArchiveException& e) {
      EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
      EXPECT_FALSE(e.GetErrorMessage().IsEmpty());
    }
  });
}

// Each input runs out before the string or the int after it is whole. claims_4GB reads as a
// 0xFFFFFFFF count after both markers, and wide_claims_64k as 0xFFFD two-byte characters. half_int
// is an empty string followed by two of an int's four bytes.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ArchiveTruncated,
    ::testing::Values(TruncatedCase{"empty", {}}, TruncatedCase{"short_string", {0x05, 'a', 'b'}},
                      TruncatedCase{"claims_4GB", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}},
                      TruncatedCase{"wide_claims_64k", {0xFF, 0xFE, 0xFF, 0xFF, 0xFD, 0xFF, 'a'}},
                      TruncatedCase{"half_int", {0x00, 0x01, 0x02}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Archive, LargeStoreCrossesTheBufferBoundary) {
  TempDir dir;
  Bytes got = StoreWith(dir, [](CArchive& ar) {
    for (int i = 0; i < 3000; ++i) ar << i;
  });
  // 3000 four-byte ints give 12000 bytes, then are read back in order.
  ASSERT_EQ(got.size(), 12000u);
  LoadFrom(dir, got, [](CArchive& ar) {
    for (int i = 0; i < 3000; ++i) {
      int v = -1;
      ar >> v;
      ASSERT_EQ(v, i);
    }
  });
}
