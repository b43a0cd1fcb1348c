// The real start-up in this process: lock, frame, folders, logger, configuration,
// the posted opening of the indicators and the DDE service, on temp folders.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QSystemTrayIcon>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/doclist.h"
#include "app/logger.h"
#include "app/mainfrm.h"
#include "app/tessmark_app.h"
#include "indicator/tessmarkdoc.h"
#include "platform/window/keystate.h"
#include "support/end_program.h"
#include "support/event_loop.h"
#include "support/message_box_recorder.h"
#include "support/qt_test_main.h"
#include "support/temp_dir.h"
#include "support/watch_data_folder.h"

namespace {

namespace fs = std::filesystem;
using tarvex::test::MessageBoxRecorder;
using tarvex::test::PumpUntil;

// The configuration written into the versioned data folder before start-up.
enum class Config { Missing, Damaged, OneWatchIndicator };

struct StartCase {
  const char* name;
  Config config;
  bool shift;
  // Number of indicator documents expected open once start-up settles.
  int documents;
  const char* title_prefix;  // of the main window once the indicators are open
  bool reports;              // a message box names the configuration file
};

class Startup : public testing::TestWithParam<StartCase> {
 protected:
  // All three variables point at the temp root, so whatever start-up places under any of them
  // lands in the test's own folders.
  void SetUp() override {
    for (const char* var : {"TARVEX_COMMON_APPDATA", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME"}) {
      setenv(var, root_.path().c_str(), 1);
    }
    // With TARVEX_COMMON_APPDATA at the root, this is the versioned folder that ChooseDataFolder
    // picks or creates.
    data_ = root_.folder() + "Halvorik Scale Mfg/Tarvex_2_30/";
  }
  void TearDown() override {
    // CommDisabled is static and set by a held Shift key, so it is reset for the next case along
    // with the key state source.
    tarvex::test::EndProgram(app_);
    SetKeyStateSource(nullptr);
    CTessmarkApp::CommDisabled = 0;
    for (const char* var : {"TARVEX_COMMON_APPDATA", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME"}) {
      unsetenv(var);
    }
  }

  void WriteConfig(Config kind) {
    if (kind == Config::Missing) return;
    if (kind == Config::Damaged) {
      fs::create_directories(data_);
      // The file exists but its content does not make a usable configuration, which start-up must
      // report.
      std::ofstream(data_ + "Tarvex.DDE_Cfg", std::ios::binary) << "\x01\x00";
      return;
    }
    // One indicator configured to watch the drop folder.
    ASSERT_TRUE(tarvex::test::WriteWatchDataFolder(data_, root_.folder() + "drop/", 1));
  }

  tarvex::test::TempDir root_;
  std::string data_;
  CTessmarkApp app_;
};

TEST_P(Startup, FindsItsFoldersLoadsTheConfigurationAndOpensTheIndicators) {
  const StartCase& c = GetParam();
  WriteConfig(c.config);
  // -32768 sets the top bit of the SHORT key state, which marks a key as down; only Shift reports
  // it.
  if (c.shift) SetKeyStateSource([](int vk) -> SHORT { return vk == VK_SHIFT ? -32768 : 0; });
  // Every box start-up raises is answered OK and recorded.
  MessageBoxRecorder boxes(IDOK);
  ASSERT_TRUE(app_.InitInstance());

  EXPECT_EQ(DataFolder.str(), data_);
  EXPECT_TRUE(fs::is_directory(data_));
  EXPECT_EQ(CTessmarkApp::CommDisabled, c.shift ? 1 : 0);
  ASSERT_NE(theLogger, nullptr);
  EXPECT_EQ(theLogger->Path.str(), data_ + "log.txt");
  // Hidden behind the tray icon; where the desktop has no tray (as here) the
  // frame would be out of reach, so it shows.
  EXPECT_EQ(app_.m_pMainWnd->IsWindowVisible() != FALSE, !QSystemTrayIcon::isSystemTrayAvailable());

  // The indicators open, then the service registers, both from the message loop.
  ASSERT_TRUE(PumpUntil([] { return DdeServiceHsz != nullptr; }));
  // Opening the indicators is also posted; by the time the service is registered, they are open.
  EXPECT_EQ(static_cast<int>(app_.GetFirstDocTemplate()->GetDocuments().size()), c.documents);
  if (c.documents) {
    CTessmarkDoc* doc = FindDocByIndex(0);
    ASSERT_NE(doc, nullptr);
    // The topic "scale1" must find the first document.
    EXPECT_EQ(FindDocByTopic(DdeCreateStringHandleA(DdeInst, "scale1", CP_WINANSI)), doc);
  }
  CString title;
  app_.m_pMainWnd->GetWindowText(title);
  // Only the title's prefix is compared, since the rest, such as the watched folder, depends on
  // the run.
  EXPECT_EQ(title.Left(static_cast<int>(strlen(c.title_prefix))), c.title_prefix) << title.c_str();

  // named becomes true if any box's text holds the configuration path. Within that box the path
  // must appear only once.
  bool named = false;
  const std::string config = data_ + "Tarvex.DDE_Cfg";
  for (const auto& call : boxes.calls()) {
    const std::string text = call.text.str();
    const size_t at = text.find(config);
    named = named || at != std::string::npos;
    if (at != std::string::npos) {
      EXPECT_EQ(text.find(config, at + 1), std::string::npos) << "named twice: " << text;
    }
  }
  EXPECT_EQ(named, c.reports);
  if (c.config == Config::Missing) {
    ASSERT_FALSE(boxes.calls().empty());
    // With no configuration, the first box reports the path it could not open, inside brackets.
    EXPECT_EQ(boxes.calls()[0].text, ("Cannot open [" + data_ + "Tarvex.DDE_Cfg]").c_str());
  }
}

// Missing and Damaged open no indicator and report the file. ShiftHeld opens one but titles the
// window Communications Disabled.
INSTANTIATE_TEST_SUITE_P(
    App, Startup,
    testing::Values(StartCase{"NoConfigurationAnywhere", Config::Missing, false, 0, "Tarvex", true},
                    StartCase{"DamagedConfiguration", Config::Damaged, false, 0, "Tarvex", true},
                    StartCase{"OneIndicator", Config::OneWatchIndicator, false, 1,
                              "Tarvex - Scale 1  Watch File: ", false},
                    StartCase{"ShiftHeld", Config::OneWatchIndicator, true, 1,
                              "Tarvex - Communications Disabled", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
