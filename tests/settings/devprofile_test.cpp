#include "settings/devprofile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "file_bytes.h"
#include "settings/controlstring.h"
#include "support/file_size_limit.h"

using namespace tarvex::test;  // NOLINT: test helpers

namespace {

class DevProfileTest : public tarvex::test::SettingsTest {
 protected:
  CString ProfilePath(const char* name) {
    std::filesystem::create_directories(Path("DevProfiles"));
    return CDevProfile::FileName(name);
  }
  Bytes Store(CDevProfile& p, const CString& path) {
    CFile f;
    EXPECT_TRUE(f.Open(path, CFile::modeCreate | CFile::modeWrite));
    CArchive ar(&f, CArchive::store);
    p.Serialize(ar);
    ar.Close();
    f.Close();
    return ReadBytes(path.c_str());
  }
};

TEST_F(DevProfileTest, FileNameIsInTheProfileFolder) {
  EXPECT_EQ(DevProfileFolder(), dir.folder() + "DevProfiles/");
  EXPECT_EQ(CDevProfile::FileName("Model 7"), dir.folder() + "DevProfiles/Model 7.DDE_Prof");
}

TEST_F(DevProfileTest, FreshRecordIsStoredByteForByteAsTheLayoutSays) {
  CDevProfile p;
  Bytes got = Store(p, ProfilePath("fresh"));
  EXPECT_EQ(got, DevProfileFile(CDevProfile()));
  // The opening of the file, spelled out.
  Bytes head = FileBytes()
                   .Int(2)
                   .Int(0)
                   .Int(500)
                   .Byte(7)
                   .Append({'%', '0', 'A', 'W', '%', '0', 'D'})
                   .Byte(3)
                   .Append({'%', '0', 'A'})
                   .Byte(3)
                   .Append({'%', '0', 'D'})
                   .Int(4)
                   .Int(24)
                   .Int(1)
                   .Int(7)
                   .Int(0)
                   .Int(1)
                   .Str("O")
                   .Int(1)
                   .Str("U")
                   .Int(4)
                   .Str("M")
                   .Int(1)
                   .Str("Z")
                   .bytes;
  ASSERT_GE(got.size(), head.size());
  EXPECT_EQ(Bytes(got.begin(), got.begin() + static_cast<long>(head.size())), head);
  EXPECT_TRUE(boxes.calls().empty());
}

TEST_F(DevProfileTest, WrittenRecordLoadsBack) {
  CDevProfile want;
  MakeDistinct(want);
  CString path = ProfilePath("round");
  Store(want, path);
  CDevProfile got;
  got.Load(path);
  EXPECT_TRUE(boxes.calls().empty());
  ExpectSameProfile(want, got);
  EXPECT_TRUE(got.Id.IsEmpty()) << "the ID is not in the file";
}

TEST_F(DevProfileTest, FileOfTheWindowsProgramLoads) {
  CDevProfile want;
  MakeDistinct(want);
  CString path = ProfilePath("win");
  WriteBytes(path.c_str(), DevProfileFile(want));
  CDevProfile got;
  got.Load(path);
  EXPECT_TRUE(boxes.calls().empty());
  ExpectSameProfile(want, got);
}

struct CountCase {
  const char* what;
  int schema, commands, items;
  std::uint32_t platforms;
};

void PrintTo(const CountCase& c, std::ostream* os) {
  *os << c.what;
}

class DevProfileCounts : public DevProfileTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(DevProfileCounts, LoadFillsAtMostTheFixedCountAndStaysAligned) {
  const CountCase& c = GetParam();
  CDevProfile stored;
  MakeDistinct(stored);
  CString path = ProfilePath("counts");
  ProfileLayout layout{c.schema, c.commands, c.items, c.platforms};
  WriteBytes(path.c_str(), DevProfileFile(stored, layout));

  CDevProfile got;
  const CDevProfile fresh;
  got.Load(path);
  EXPECT_TRUE(boxes.calls().empty());
  for (int i = 0; i < 15; ++i)
    EXPECT_EQ(got.Commands[i], i < c.commands ? stored.Commands[i] : fresh.Commands[i]) << i;
  EXPECT_EQ(got.Delimiters, stored.Delimiters);
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(got.Items[i].Name, i < c.items ? stored.Items[i].Name : fresh.Items[i].Name) << i;
  // The strings after the item list line up.
  EXPECT_EQ(got.Check, stored.Check);
  EXPECT_EQ(got.BadResponse, stored.BadResponse);
  for (std::uint32_t p = 0; p < 3; ++p) {
    bool loaded = c.schema > 1 && p < c.platforms;
    EXPECT_EQ(got.PlatformStart[p], loaded ? stored.PlatformStart[p] : 0) << p;
    EXPECT_EQ(got.PlatformEnd[p], loaded ? stored.PlatformEnd[p] : 0) << p;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DevProfileCounts,
    ::testing::Values(CountCase{"fixed", 2, 15, 20, 3}, CountCase{"schema 1", 1, 15, 20, 0},
                      CountCase{"17 commands", 2, 17, 20, 3}, CountCase{"3 commands", 2, 3, 20, 3},
                      CountCase{"negative commands", 2, -5, 20, 3},
                      CountCase{"25 items", 2, 15, 25, 3}, CountCase{"no items", 2, 15, 0, 3},
                      CountCase{"5 platforms", 2, 15, 20, 5},
                      CountCase{"1 platform", 2, 15, 20, 1}),
    CaseName());

TEST_F(DevProfileTest, SixteenBitFieldsKeepTheLowBits) {
  CString path = ProfilePath("wide");
  CDevProfile stored;
  Bytes file = DevProfileFile(stored);
  // PollInterval is the third integer of the file: 70000 reads back as 4464.
  Bytes word = FileBytes().Int(70000).bytes;
  std::copy(word.begin(), word.end(), file.begin() + 8);
  WriteBytes(path.c_str(), file);
  CDevProfile got;
  got.Load(path);
  EXPECT_EQ(got.PollInterval, 4464);
  EXPECT_EQ(got.Enquiry, "%0AW%0D");
}

TEST_F(DevProfileTest, MissingFileIsReportedAndTheDefaultsStay) {
  CString path = ProfilePath("absent");
  CDevProfile p;
  p.Load(path);
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text, "Cannot open [" + std::string(path) + "]");
  EXPECT_EQ(boxes.calls()[0].caption, "Tarvex");
  EXPECT_EQ(boxes.calls()[0].Icon(), static_cast<UINT>(MB_ICONEXCLAMATION));
  ExpectSameProfile(CDevProfile(), p);
}

TEST_F(DevProfileTest, TruncatedFileShowsTheArchiveErrorAtEveryLength) {
  CDevProfile stored;
  MakeDistinct(stored);
  Bytes whole = DevProfileFile(stored);
  CString path = ProfilePath("cut");
  for (size_t len = 0; len < whole.size(); ++len) {
    WriteBytes(path.c_str(), Bytes(whole.begin(), whole.begin() + static_cast<long>(len)));
    MessageBoxRecorder local;
    CDevProfile got;
    got.Load(path);
    auto calls = local.calls();
    ASSERT_EQ(calls.size(), 1u) << len;
    EXPECT_EQ(std::string(calls[0].text).rfind("Archive Error [", 0), 0u) << calls[0].text;
    EXPECT_EQ(calls[0].caption, "Tarvex");
    EXPECT_EQ(calls[0].Icon(), 0u);
  }
}

TEST_F(DevProfileTest, FieldsReadBeforeTheDamageKeepTheirNewValues) {
  CDevProfile stored;
  MakeDistinct(stored);
  Bytes whole = DevProfileFile(stored);
  CString path = ProfilePath("half");
  WriteBytes(path.c_str(),
             Bytes(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)));
  CDevProfile got;
  got.Load(path);
  EXPECT_EQ(got.Enquiry, stored.Enquiry);
  EXPECT_EQ(got.BadResponse, CDevProfile().BadResponse);
  EXPECT_EQ(got.PlatformEnd[2], 0);
}

TEST_F(DevProfileTest, AbsurdCountsOnAShortFileEndQuicklyWithTheArchiveError) {
  CDevProfile stored;
  for (int which = 0; which < 2; ++which) {
    ProfileLayout layout;
    if (which == 0) layout.command_count = 0x7FFFFFFF;
    if (which == 1) layout.item_count = 0x7FFFFFFF;
    CString path = ProfilePath("huge");
    WriteBytes(path.c_str(), DevProfileFile(stored, layout));
    MessageBoxRecorder local;
    CDevProfile got;
    auto start = std::chrono::steady_clock::now();
    got.Load(path);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << which;
    ASSERT_EQ(local.calls().size(), 1u) << which;
    EXPECT_EQ(std::string(local.calls()[0].text).rfind("Archive Error [", 0), 0u);
  }
}

TEST_F(DevProfileTest, FolderOrPipeInPlaceOfTheFileShowsTheArchiveError) {
  CString folder = ProfilePath("folder");
  std::filesystem::create_directory(folder.c_str());
  CString pipe = ProfilePath("pipe");
  ASSERT_EQ(::mkfifo(pipe, 0600), 0);  // no writer: an open would block
  for (const CString& path : {folder, pipe}) {
    MessageBoxRecorder local;
    CDevProfile got;
    got.Load(path);
    ASSERT_EQ(local.calls().size(), 1u) << path;
    EXPECT_EQ(std::string(local.calls()[0].text).rfind("Archive Error [", 0), 0u);
    ExpectSameProfile(CDevProfile(), got);
  }
}

TEST_F(DevProfileTest, WriteOnAFullDiskShowsTheArchiveError) {
  CFile f;
  ASSERT_TRUE(f.Open(Path("full.DDE_Prof").c_str(), CFile::modeCreate | CFile::modeWrite));
  {
    tarvex::test::FileSizeLimit limit(0);
    CArchive ar(&f, CArchive::store, 16);
    CDevProfile p;
    p.Serialize(ar);
  }
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(std::string(boxes.calls()[0].text).rfind("Archive Error [", 0), 0u);
}

}  // namespace
