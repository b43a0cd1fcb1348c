// The Excel plug-ins loaded from CapDLLs, each instance with its own office, an
// error-log folder of the test's own, the plug-ins' boxes recorded, and the
// program's clock standing still until the test moves it.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "excel/office_user.h"
#include "platform/core/clock.h"
#include "platform/core/text_append.h"
#include "platform/module/plugin_note.h"
#include "platform/module/program_end.h"
#include "plugins/plugin_library.h"
#include "support/file_text.h"
#include "support/message_box_recorder.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/workbook_reader.h"

namespace tarvex::test {

// The twenty fields of a ticket: item i holds "<prefix>-<i>", NULL where asked.
class Ticket {
 public:
  explicit Ticket(const std::string& prefix, std::vector<int> null_items = {}) {
    for (int i = 0; i < 20; ++i) text_[i] = prefix + "-" + std::to_string(i + 1);
    for (int i = 0; i < 20; ++i) fields_[i] = text_[i].c_str();
    for (int item : null_items) fields_[item - 1] = nullptr;
  }
  const char** fields() { return fields_; }

 private:
  std::string text_[20];
  const char* fields_[20];
};

class ExcelPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.Unset("DISPLAY");
    env_.Set("TARVEX_COMMON_APPDATA", root_.folder());
    std::filesystem::create_directories(LogFolder());
    previous_note_ = SetPluginNoteHandler([this](int instance, const char* text) {
      notes_.push_back(std::to_string(instance) + ": " + text);
    });
    SetClockSource([this] { return now_; });
  }
  // A test that stopped early leaves no instance, and so no office, behind: nor
  // one left to the user, which the program's end lets go of.
  void TearDown() override {
    for (auto& [name, plugin] : Loaded()) {
      for (int instance = 0; instance < 4; ++instance) {
        try {
          plugin->DeInit(instance);
        } catch (const std::exception&) {
          // Beyond the table: nothing to release.
        }
      }
    }
    RunProgramEndTasks();
    SetPluginNoteHandler(std::move(previous_note_));
    SetClockSource(nullptr);
  }

  // One module per variant for the whole program (the office bridge keeps a
  // plug-in loaded anyway).
  static std::map<std::string, std::unique_ptr<PluginLibrary>>& Loaded() {
    static std::map<std::string, std::unique_ptr<PluginLibrary>> loaded;
    return loaded;
  }
  static PluginLibrary& Plugin(const std::string& name) {
    auto& p = Loaded()[name];
    if (!p) p = std::make_unique<PluginLibrary>(name);
    return *p;
  }

  std::filesystem::path LogFolder() const {
    return root_.path() / "Halvorik Scale Mfg" / "Tarvex_2_30";
  }
  std::string ErrorLog() const { return FileText(LogFolder() / "Excel2002_Err.txt"); }
  std::filesystem::path Workbook(const std::string& name) {
    auto path = root_ / name;
    CopyBlankWorkbook(name.substr(name.rfind('.') + 1), path);
    return path;
  }

  // The files in the data folder whose names begin with `prefix`.
  std::vector<std::filesystem::path> DataFiles(const std::string& prefix) const {
    return FilesStartingWith(LogFolder(), prefix);
  }
  // The name a kept unnamed workbook of `instance` gets at the clock's time;
  // `number` 2 and up for the ones kept after it in the same second.
  std::filesystem::path KeptName(int instance, int number = 1) const {
    std::string name = "Indicator " + std::to_string(instance + 1) + " unnamed workbook " +
                       LocalTimeText("%Y-%m-%d %H-%M-%S", now_).str();
    if (number > 1) name += " (" + std::to_string(number) + ")";
    return LogFolder() / (name + ".xlsx");
  }
  // Excel2002 writing `file` (a new blank workbook) from a hidden office: one
  // timed weight 21 in C6, then its office killed where no new one can start.
  PluginLibrary& OfficeKilledAfterOneWeight(const std::string& file) {
    auto& excel = Plugin("Excel2002");
    EXPECT_EQ(excel.Init(0, Workbook(file).c_str(), &layout_, 0), 0);
    const double first[4] = {21, 0, 0, 0};
    EXPECT_EQ(excel.WriteTimeDbl(0, first, 4, 1), 0);
    env_.Set("TARVEX_OFFICE_FOLDER", (root_ / "no office").string());
    EXPECT_TRUE(KillOffice(NewestOfficePid()));
    return excel;
  }
  // The clock as the error log's lines show it.
  std::string LogTime() const { return LocalTimeText("%m/%d/%y %H:%M:%S", now_).str(); }

  TempDir root_;
  ScopedEnv env_;
  MessageBoxRecorder boxes_;
  CCaptureSettings layout_;
  std::time_t now_ = 1'800'000'000;
  // The lines the plug-ins said in indicator windows: "<instance>: <text>".
  std::vector<std::string> notes_;
  PluginNoteHandler previous_note_;
};

}  // namespace tarvex::test
