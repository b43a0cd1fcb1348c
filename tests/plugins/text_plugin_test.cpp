// The text-file plug-in loaded from CapDLLs: what each print capture adds to
// its file, and what happens when the file cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/module/plugin_note.h"
#include "plugin_library.h"
#include "support/file_size_limit.h"
#include "support/file_text.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace tarvex::test {
namespace {

// The line without its 21-character time stamp, after checking the stamp's form.
std::string AfterStamp(const std::string& line) {
  static const std::regex stamp(R"('\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}')");
  EXPECT_GE(line.size(), 21u);
  EXPECT_TRUE(std::regex_match(line.substr(0, 21), stamp)) << line;
  return line.size() >= 21 ? line.substr(21) : line;
}

// `text` with each time stamp "'yyyy-mm-dd hh:mm:ss'" turned into "'S'".
std::string WithoutStamps(const std::string& text) {
  static const std::regex stamp(R"('\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}')");
  return std::regex_replace(text, stamp, "'S'");
}

class TextPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.Set("TARVEX_COMMON_APPDATA", dir_.path().string());
    std::filesystem::create_directories(dir_ / "Halvorik Scale Mfg/Tarvex_2_30");
  }
  void TearDown() override { lib_.DeInit(0); }

  int Write(std::vector<const char*> values) {
    values.resize(20, nullptr);
    return lib_.WritePrt(0, values.data(), 20);
  }
  std::string ErrorLog() { return FileText(dir_ / "Halvorik Scale Mfg/Tarvex_2_30/Text_Err.txt"); }

  TempDir dir_;
  ScopedEnv env_;
  PluginLibrary lib_{"Text"};
  const std::string out_ = (dir_ / "out.txt").string();
};

TEST_F(TextPlugin, CaptureLines) {
  struct Case {
    const char* name;
    std::vector<const char*> values;
    std::vector<int> columns_cleared;  // item numbers whose column is empty
    std::string expected;              // after the time stamp
  } cases[] = {
      {"all empty", {}, {}, "\r\n"},
      {"empty and NULL values", {"", nullptr, ""}, {}, "\r\n"},
      {"items 2 and 5", {nullptr, "two", "", nullptr, "five"}, {}, ",two,five\r\n"},
      {"a comma stays", {"12,5 kg"}, {}, ",12,5 kg\r\n"},
      {"column off", {"a", "b", "c"}, {2}, ",a,c\r\n"},
      {"item 20",
       {"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10",
        "11", "12", "13", "14", "15", "16", "17", "18", "19", "twenty"},
       {},
       ",1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,twenty\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(out_);
    CCaptureSettings settings;
    for (int item : c.columns_cleared) settings.ItemColumns[item - 1] = "";
    ASSERT_EQ(lib_.Init(0, out_.c_str(), &settings, 1), 0);
    EXPECT_EQ(Write(c.values), 0);
    EXPECT_EQ(AfterStamp(FileText(out_)), c.expected);
    lib_.DeInit(0);
  }
  EXPECT_EQ(ErrorLog(), "");
}

TEST_F(TextPlugin, LinesAreAppendedAndTheFileComesBackWhenDeleted) {
  CCaptureSettings settings;
  ASSERT_EQ(lib_.Init(0, out_.c_str(), &settings, 1), 0);
  { std::ofstream(out_, std::ios::binary) << "kept\r\n"; }
  Write({"one"});
  Write({"two"});
  std::string text = FileText(out_);
  ASSERT_EQ(text.size(), 6u + 2 * 27);
  EXPECT_EQ(text.substr(0, 6), "kept\r\n");
  EXPECT_EQ(AfterStamp(text.substr(6, 27)), ",one\r\n");
  EXPECT_EQ(AfterStamp(text.substr(33)), ",two\r\n");

  std::filesystem::remove(out_);
  Write({"three"});
  EXPECT_EQ(AfterStamp(FileText(out_)), ",three\r\n");
}

// The record holds its own copy of the layout: the program's later changes
// reach the plug-in only with the next Init.
TEST_F(TextPlugin, SettingsChangedAfterInitDoNotCount) {
  CCaptureSettings settings;
  ASSERT_EQ(lib_.Init(0, out_.c_str(), &settings, 1), 0);
  settings.ItemColumns[0] = "";
  Write({"first"});
  EXPECT_EQ(AfterStamp(FileText(out_)), ",first\r\n");
}

// 255 bytes at most, CR LF always last.
TEST_F(TextPlugin, LongLineIsCutBeforeItsEnd) {
  CCaptureSettings settings;
  ASSERT_EQ(lib_.Init(0, out_.c_str(), &settings, 1), 0);
  const std::string long_value(300, 'x');
  Write({"ab", long_value.c_str(), "never"});
  const std::string line = FileText(out_);
  ASSERT_EQ(line.size(), 255u);
  EXPECT_EQ(AfterStamp(line), ",ab," + std::string(253 - 21 - 4, 'x') + "\r\n");
}

TEST_F(TextPlugin, MoreThanTwentyFieldsUseTheFirstTwenty) {
  CCaptureSettings settings;
  ASSERT_EQ(lib_.Init(0, out_.c_str(), &settings, 1), 0);
  std::vector<const char*> values(25, "v");
  lib_.WritePrt(0, values.data(), 25);
  std::string expected;
  for (int i = 0; i < 20; ++i) expected += ",v";
  EXPECT_EQ(AfterStamp(FileText(out_)), expected + "\r\n");
}

// A line that cannot be written goes whole into the plug-in's error log after
// the file and the reason, and the indicator's window is told once why output
// fails; the call still succeeds. Root ignores permissions, so the failures are
// made otherwise: a missing folder, a folder or a file standing where a folder
// or the file should be, and a file at the size limit (as a full disk would).
TEST_F(TextPlugin, UnwritableTargetsAreReportedWithTheWholeLine) {
  std::vector<std::pair<int, std::string>> said;
  PluginNoteHandler old = SetPluginNoteHandler(
      [&](int instance, const char* text) { said.emplace_back(instance, text); });
  { std::ofstream(dir_ / "plain", std::ios::binary) << "x"; }
  const std::string full = (dir_ / "full.txt").string();
  { std::ofstream(full, std::ios::binary) << std::string(4096, 'k'); }
  struct Case {
    std::string target;
    std::string reason;
    rlim_t size_limit = RLIM_INFINITY;
  } cases[] = {
      {"", std::strerror(ENOENT)},
      {(dir_ / "missing/out.txt").string(), std::strerror(ENOENT)},
      {dir_.path().string(), std::strerror(EISDIR)},
      {(dir_ / "plain/out.txt").string(), std::strerror(ENOTDIR)},
      {full, std::strerror(EFBIG), 4096},
  };
  const std::string log_path = (dir_ / "Halvorik Scale Mfg/Tarvex_2_30/Text_Err.txt").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    std::filesystem::remove(log_path);
    said.clear();
    CCaptureSettings settings;
    ASSERT_EQ(lib_.Init(3, c.target.c_str(), &settings, 1), 0);
    {
      FileSizeLimit limit(c.size_limit);
      EXPECT_EQ(lib_.WritePrt(3, std::vector<const char*>{"1021", "24500 kg"}.data(), 2), 0);
      EXPECT_EQ(lib_.WritePrt(3, std::vector<const char*>{"1022", "18 kg"}.data(), 2), 0);
    }
    const std::string log = ErrorLog();
    const std::string why = "Capture line not written: " + c.target + ": " + c.reason + "\r\n";
    const std::string stamped = "'S' " + why + "'S',";
    EXPECT_EQ(WithoutStamps(log), stamped + "1021,24500 kg\r\n" + stamped + "1022,18 kg\r\n");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].first, 3);
    EXPECT_EQ(said[0].second, "Error - Text output failed: " + c.target + ": " + c.reason +
                                  "; the lost lines are kept in [" + log_path + "]");
    lib_.DeInit(3);
  }
  EXPECT_EQ(std::filesystem::file_size(full), 4096u);
  SetPluginNoteHandler(old);
}

// Said again once output failed anew after lines went in meanwhile. The limit
// keeps the lost lines out of the error log too, which is said once: no entry
// went in between the two outages.
TEST_F(TextPlugin, AFailureAfterLinesWentInIsSaidAgain) {
  std::vector<std::string> said;
  PluginNoteHandler old =
      SetPluginNoteHandler([&](int, const char* text) { said.emplace_back(text); });
  CCaptureSettings settings;
  ASSERT_EQ(lib_.Init(0, out_.c_str(), &settings, 1), 0);
  { std::ofstream(out_, std::ios::binary) << std::string(100, 'k'); }
  for (rlim_t limit : {rlim_t{100}, RLIM_INFINITY, rlim_t{100}}) {
    std::filesystem::resize_file(out_, 100);
    FileSizeLimit size_limit(limit);
    Write({"v"});
  }
  SetPluginNoteHandler(old);
  const auto count = [&](const std::string& start) {
    return std::count_if(said.begin(), said.end(),
                         [&](const std::string& line) { return line.rfind(start, 0) == 0; });
  };
  EXPECT_EQ(count("Error - Text output failed: "), 2);
  EXPECT_EQ(count("Error - Cannot write the error log ["), 1);
  EXPECT_EQ(said.size(), 3u);
}

// Weights are only counted: nothing reaches the file.
TEST_F(TextPlugin, WeightsWriteNothing) {
  CCaptureSettings settings;
  ASSERT_EQ(lib_.Init(0, out_.c_str(), &settings, 1), 0);
  const double values[4] = {1, 2, 3, 4};
  EXPECT_EQ(lib_.WriteDbl(0, values, 4, 1), 0);
  EXPECT_EQ(lib_.WriteTimeDbl(0, values, 4, 1), 0);
  EXPECT_FALSE(std::filesystem::exists(out_));
}

}  // namespace
}  // namespace tarvex::test
