// General setup: the service name and the server port into the configuration
// file on OK, nothing on Cancel.
#include "dialogs/setupdlg.h"

#include <gtest/gtest.h>

#include "data_folder.h"
#include "dialog_driver.h"
#include "resources/dialog_templates.h"
#include "support/message_box_recorder.h"

namespace tarvex::test {
namespace {

// The record is read again from the file, so the checks see what was saved and not the record in
// memory.
CAppConfig Loaded() {
  CAppConfig config;
  config.Load();
  return config;
}

TEST(GeneralSetup, OkSavesNameAndPortAsTheConfigurationWritesThem) {
  // The configuration file goes into a temporary data folder and disappears with it.
  ScopedDataFolder data;
  CAppConfig config;
  config.ServiceName = "TARVEX";
  config.TCPServerPort = 8080;
  config.AutoOpenMask = 0x5;
  CSetupDlg dialog(config);
  INT_PTR result = RunDialog(dialog, [](QDialog* box) {
    EXPECT_EQ(box->windowTitle().toStdString(), "General Setup");
    EXPECT_EQ(Text(box, IDC_SETUP_SERVICE_NAME), "TARVEX");
    EXPECT_EQ(Text(box, IDC_SETUP_PORT), "8080");
    Type(box, IDC_SETUP_SERVICE_NAME, "WEIGHBRIDGE");
    // 40000 is above 32767, so it is kept as 40000 − 65536 = −25536.
    Type(box, IDC_SETUP_PORT, "40000");
    SaveDialogPicture(box, "dialog_general_setup.png");
    Click(box, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(config.ServiceName, "WEIGHBRIDGE");
  // Above 32767 the port is kept as its 16-bit pattern.
  EXPECT_EQ(config.TCPServerPort, -25536);
  // The saved file is byte for byte what the record's own Serialize writes, including fields the
  // dialog never touches.
  EXPECT_EQ(ReadBytes(data / "Tarvex.DDE_Cfg"),
            StoredBytes([&](CArchive& ar) { config.Serialize(ar); }));
  EXPECT_EQ(Loaded().TCPServerPort, -25536);

  // The next time the port shows as the signed number it is.
  CSetupDlg again(config);
  RunDialog(again, [](QDialog* box) {
    EXPECT_EQ(Text(box, IDC_SETUP_PORT), "-25536");
    // A port that is not a number is stored as 0, and an empty name is saved as empty.
    Type(box, IDC_SETUP_PORT, "no number");
    Type(box, IDC_SETUP_SERVICE_NAME, "");
    Click(box, IDOK);
  });
  EXPECT_EQ(config.TCPServerPort, 0);
  EXPECT_EQ(Loaded().ServiceName, "");
}

// Typed edits are dropped on Cancel, and no file is created at all.
TEST(GeneralSetup, CancelChangesNeitherTheRecordNorItsFile) {
  ScopedDataFolder data;
  CAppConfig config;
  config.ServiceName = "TARVEX";
  config.TCPServerPort = 8080;
  CSetupDlg dialog(config);
  INT_PTR result = RunDialog(dialog, [](QDialog* box) {
    Type(box, IDC_SETUP_SERVICE_NAME, "OTHER");
    Type(box, IDC_SETUP_PORT, "1");
    Click(box, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(config.ServiceName, "TARVEX");
  EXPECT_EQ(config.TCPServerPort, 8080);
  EXPECT_FALSE(std::filesystem::exists(data / "Tarvex.DDE_Cfg"));
}

TEST(GeneralSetup, AFailedSaveIsReportedAndTheDialogStillCloses) {
  ScopedDataFolder data;
  // The data folder points into a subfolder that does not exist, so saving fails. The dialog still
  // closes with OK, keeps the typed port in the record and shows one box naming the file.
  DataFolder = (data.dir().folder() + "missing/").c_str();
  MessageBoxRecorder boxes;
  CAppConfig config;
  CSetupDlg dialog(config);
  INT_PTR result = RunDialog(dialog, [](QDialog* box) {
    Type(box, IDC_SETUP_PORT, "502");
    Click(box, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(config.TCPServerPort, 502);
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_NE(boxes.calls()[0].text.Find("Tarvex.DDE_Cfg"), -1) << boxes.calls()[0].text.c_str();
}

}  // namespace
}  // namespace tarvex::test
