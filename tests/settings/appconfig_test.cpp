#include "settings/appconfig.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "file_bytes.h"

using namespace tarvex::test;  // NOLINT: test helpers

namespace {

class AppConfigTest : public tarvex::test::SettingsTest {};

TEST_F(AppConfigTest, MissingFileIsReportedAndKeepsTheStartValues) {
  CAppConfig config;
  config.Load();
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text, "Cannot open [" + dir.folder() + "Tarvex.DDE_Cfg]");
  EXPECT_EQ(boxes.calls()[0].caption, "Tarvex");
  EXPECT_EQ(boxes.calls()[0].Icon(), static_cast<UINT>(MB_ICONEXCLAMATION));
  EXPECT_TRUE(config.ServiceName.IsEmpty());
  EXPECT_EQ(config.TCPServerPort, 0);
  EXPECT_EQ(config.AutoOpenMask, 0u);
}

TEST_F(AppConfigTest, StoresSchemaTextsSignExtendedPortAndMask) {
  CAppConfig config;
  config.ServiceName = "TARVEX";
  config.SecondText = "x";
  config.TCPServerPort = static_cast<SHORT>(40000);
  config.AutoOpenMask = 5;
  ASSERT_TRUE(config.Save());
  Bytes want = FileBytes().Int(1).Str("TARVEX").Str("x").Int(-25536).U32(5).bytes;
  EXPECT_EQ(ReadBytes(Path("Tarvex.DDE_Cfg")), want);

  CAppConfig back;
  back.Load();
  EXPECT_TRUE(boxes.calls().empty());
  EXPECT_EQ(back.ServiceName, "TARVEX");
  EXPECT_EQ(back.SecondText, "x");
  EXPECT_EQ(static_cast<WORD>(back.TCPServerPort), 40000);
  EXPECT_EQ(back.AutoOpenMask, 5u);
}

TEST_F(AppConfigTest, EverySchemaNumberLoadsAllFourFields) {
  for (int schema : {0, 1, 2, -3, 99}) {
    WriteBytes(Path("Tarvex.DDE_Cfg"),
               FileBytes().Int(schema).Str("S").Str("T").Int(0x12345678).U32(0x80001).bytes);
    CAppConfig config;
    config.Load();
    EXPECT_EQ(config.ServiceName, "S") << schema;
    EXPECT_EQ(config.SecondText, "T") << schema;
    EXPECT_EQ(config.TCPServerPort, 0x5678) << schema;  // the low 16 bits
    EXPECT_EQ(config.AutoOpenMask, 0x80001u) << schema;
  }
}

TEST_F(AppConfigTest, TruncatedFileRaisesTheArchiveErrorAtEveryLength) {
  Bytes whole = FileBytes().Int(1).Str("TARVEX").Str("").Int(8080).U32(3).bytes;
  for (size_t len = 0; len < whole.size(); ++len) {
    WriteBytes(Path("Tarvex.DDE_Cfg"), Bytes(whole.begin(), whole.begin() + len));
    CAppConfig config;
    EXPECT_THROW(config.Load(), CArchiveException) << len;
  }
  EXPECT_TRUE(boxes.calls().empty());
}

// The box says why, on a second line: a missing folder, or a file where the
// folder should be (as a read-only folder would, also for root).
TEST_F(AppConfigTest, SaveThatCannotCreateTheFileIsReportedWithItsReasonAndWritesNothing) {
  tarvex::test::WriteBytes(dir / "plain", {'x'});
  const struct {
    const char* folder;
    int error;
  } cases[] = {{"missing/", ENOENT}, {"plain/", ENOTDIR}};
  for (const auto& c : cases) {
    MessageBoxRecorder boxes_here;
    DataFolder = (dir.folder() + c.folder).c_str();
    CAppConfig config;
    EXPECT_FALSE(config.Save());
    ASSERT_EQ(boxes_here.calls().size(), 1u);
    EXPECT_EQ(boxes_here.calls()[0].text.str(), "SetupDlg Cannot open [" + dir.folder() + c.folder +
                                                    "Tarvex.DDE_Cfg]\r\n" + std::strerror(c.error));
    EXPECT_EQ(boxes_here.calls()[0].caption, "Tarvex");
    EXPECT_EQ(boxes_here.calls()[0].Icon(), static_cast<UINT>(MB_ICONEXCLAMATION));
  }
  EXPECT_EQ(std::filesystem::file_size(dir / "plain"), 1u);
}

TEST_F(AppConfigTest, FolderInPlaceOfTheFileRaisesTheArchiveError) {
  std::filesystem::create_directory(Path("Tarvex.DDE_Cfg"));
  CAppConfig config;
  EXPECT_THROW(config.Load(), CArchiveException);
}

}  // namespace
