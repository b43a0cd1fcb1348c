// Saving a settings file: the new content replaces the old one whole, or not at all.
#include <gtest/gtest.h>

#include <filesystem>

#include "settings/settings_file.h"
#include "support/temp_dir.h"

namespace tarvex::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SettingsSave, ReplacesTheOldFileAndLeavesNothingElse) {
  TempDir dir;
  const auto file = dir / "IND1.DDE_Ind";
  WriteBytes(file, {9, 9, 9, 9, 9, 9, 9, 9});
  auto result = StoreSettingsFile(file.c_str(), [](CArchive& ar) { ar << 7; });
  EXPECT_EQ(result.step, SettingsFileResult::Done);
  EXPECT_EQ(ReadBytes(file), (std::vector<unsigned char>{7, 0, 0, 0}));
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"IND1.DDE_Ind"});
}

TEST(SettingsSave, AWriteFailingHalfwayKeepsTheOldFileWhole) {
  TempDir dir;
  const auto file = dir / "Tarvex.DDE_Cfg";
  const std::vector<unsigned char> old = {1, 2, 3, 4, 5};
  WriteBytes(file, old);
  // The disk fills after part of the record went out.
  auto result = StoreSettingsFile(file.c_str(), [](CArchive& ar) {
    for (int i = 0; i < 3000; ++i) ar << i;
    throw CFileException(CFileException::diskFull, ENOSPC, "somewhere");
  });
  EXPECT_EQ(result.step, SettingsFileResult::WriteFailed);
  EXPECT_EQ(result.error.m_lOsError, ENOSPC);
  EXPECT_EQ(result.error.m_strFileName, file.c_str());
  EXPECT_EQ(ReadBytes(file), old);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"Tarvex.DDE_Cfg"});
}

TEST(SettingsSave, AFolderThatCannotTakeTheFileNamesTheFileAndKeepsIt) {
  TempDir dir;
  const auto file = dir / "missing" / "IND2.DDE_Ind";
  auto result = StoreSettingsFile(file.c_str(), [](CArchive& ar) { ar << 1; });
  EXPECT_EQ(result.step, SettingsFileResult::OpenFailed);
  EXPECT_EQ(result.error.m_lOsError, ENOENT);
  EXPECT_EQ(result.error.m_strFileName, file.c_str());
  EXPECT_TRUE(Names(dir.path()).empty());
}

}  // namespace
}  // namespace tarvex::test
