// The whole program started inside the test process, on a folder of its own: the
// common application-data folder, the runtime folder (DDE sockets, the instance
// lock) and the configuration folder are one temp folder, so parallel tests never
// meet. Derived fixtures add their indicators (ptys, simulators) and end them in
// their TearDown after this one's.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/doclist.h"
#include "app/tessmark_app.h"
#include "app/tessmarkview.h"
#include "e2e/tcp_qt_loop.h"
#include "indicator/tessmarkdoc.h"
#include "support/end_program.h"
#include "support/message_box_recorder.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/watch_data_folder.h"

namespace tarvex::test {

class ProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    E2eWindowSystem();
    for (const char* var : {"TARVEX_COMMON_APPDATA", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME"})
      env_.Set(var, root_.path().string());
    data_ = root_.folder() + "Halvorik Scale Mfg/Tarvex_2_30/";
  }
  void TearDown() override { EndProgram(app_); }

  // The data folder opening `indicators` with `profile`, and the empty
  // application log, which switches that log on.
  void WriteFolder(CDevProfile& profile, const std::vector<CIndSettings>& indicators) {
    ASSERT_TRUE(WriteDataFolder(data_, profile, indicators));
    std::ofstream(data_ + "log.txt");
  }

  static bool Run(const std::function<bool()>& done, int limit_ms = 10000) {
    return RunQtUntil(done, limit_ms);
  }
  // The text of indicator `index`'s window log; empty while it is not open.
  static std::string Log(int index) {
    CTessmarkDoc* doc = FindDocByIndex(index);
    auto* view = doc ? static_cast<CTessmarkView*>(doc->GetFirstView()) : nullptr;
    return view ? view->LogCtrl.GetText() : "";
  }

  TempDir root_;
  ScopedEnv env_;
  std::string data_;  // the data folder, ending in "/"
  MessageBoxRecorder boxes_;
  CTessmarkApp app_;
};

}  // namespace tarvex::test
