// The text-file plug-in loaded from CapDLLs: what each print capture adds to
// its file, and what happens when the file cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "plugin_library.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace tarvex::test {
namespace {

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The line without its 21-character time stamp, after checking the stamp's form.
std::string AfterStamp(const std::string& line) {
  static const std::regex stamp(R"('\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}')");
  EXPECT_GE(line.size(), 21u);
  EXPECT_TRUE(std::regex_match(line.substr(0, 21), stamp)) << line;
  return line.size() >= 21 ? line.substr(21) : line;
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
  std::string ErrorLog() { return ReadText(dir_ / "Halvorik Scale Mfg/Tarvex_2_30/Text_Err.txt"); }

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
    EXPECT_EQ(AfterStamp(ReadText(out_)), c.expected);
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
  std::string text = ReadText(out_);
  ASSERT_EQ(text.size(), 6u + 2 * 27);
  EXPECT_EQ(text.substr(0, 6), "kept\r\n");
  EXPECT_EQ(AfterStamp(text.substr(6, 27)), ",one\r\n");
  EXPECT_EQ(AfterStamp(text.substr(33)), ",two\r\n");

  std::filesystem::remove(out_);
  Write({"three"});
  EXPECT_EQ(AfterStamp(ReadText(out_)), ",three\r\n");
}

// The record holds its own copy of the layout: the program's later changes
// reach the plug-in only with the next Init.
TEST_F(TextPlugin, SettingsChangedAfterInitDoNotCount) {
  CCaptureSettings settings;
  ASSERT_EQ(lib_.Init(0, out_.c_str(), &settings, 1), 0);
  settings.ItemColumns[0] = "";
  Write({"first"});
  EXPECT_EQ(AfterStamp(ReadText(out_)), ",first\r\n");
}

// 255 bytes at most, CR LF always last.
TEST_F(TextPlugin, LongLineIsCutBeforeItsEnd) {
  CCaptureSettings settings;
  ASSERT_EQ(lib_.Init(0, out_.c_str(), &settings, 1), 0);
  const std::string long_value(300, 'x');
  Write({"ab", long_value.c_str(), "never"});
  const std::string line = ReadText(out_);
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
  EXPECT_EQ(AfterStamp(ReadText(out_)), expected + "\r\n");
}

// A line that cannot be written is reported, with the file and the reason,
// in the plug-in's error log; the call still succeeds.
TEST_F(TextPlugin, UnwritableTargetsAreReported) {
  struct Case {
    std::string target;
    std::string reason;
  } cases[] = {
      {"", "No such file or directory"},
      {(dir_ / "missing/out.txt").string(), "No such file or directory"},
      {dir_.path().string(), "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    std::filesystem::remove(dir_ / "Halvorik Scale Mfg/Tarvex_2_30/Text_Err.txt");
    CCaptureSettings settings;
    ASSERT_EQ(lib_.Init(0, c.target.c_str(), &settings, 1), 0);
    EXPECT_EQ(Write({"lost"}), 0);
    const std::string log = ErrorLog();
    EXPECT_NE(log.find("Capture line not written: " + c.target + ": " + c.reason + "\r\n"),
              std::string::npos)
        << log;
    lib_.DeInit(0);
  }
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
