// The application log "log.txt": written only while it exists, one stamped line per call.
#include "app/logger.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <regex>
#include <string>

#include "app/logfiles.h"
#include "log_env.h"

namespace {

using tarvex::test::LogEnvironment;
using tarvex::test::ReadText;

// Installs a logger on "log.txt" in a fresh data folder for the test's life.
class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_path = env.dir().path() / "log.txt";
    theLogger = new CLogger(log_path.c_str());
  }
  void TearDown() override {
    delete theLogger;
    theLogger = nullptr;
  }
  LogEnvironment env;
  std::filesystem::path log_path;
};

TEST_F(LoggerTest, MissingFileIsNeitherCreatedNorWritten) {
  LogMessage("Print capture received");
  EXPECT_FALSE(std::filesystem::exists(log_path));
  EXPECT_TRUE(std::filesystem::is_empty(env.dir().path()));
}

TEST_F(LoggerTest, ExistingFileGetsOneStampedLinePerCall) {
  tarvex::test::WriteBytes(log_path, {});
  LogMessage("first");
  LogMessage("second\nhalf");
  const std::string text = ReadText(log_path);
  const std::regex shape(
      R"((\d\d-\d\d-\d{4} \d\d:\d\d:\d\d) first\r\n(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d) second\r\nhalf\r\n)");
  EXPECT_TRUE(std::regex_match(text, shape)) << text;
}

TEST_F(LoggerTest, StampIsTheLocalTimeOfTheCall) {
  tarvex::test::WriteBytes(log_path, {});
  const std::time_t before = std::time(nullptr);
  LogMessage("now");
  const std::time_t after = std::time(nullptr);
  const std::string text = ReadText(log_path);
  bool matched = false;
  for (std::time_t t = before; t <= after; ++t)
    matched |= text == std::string(LocalTimeText("%m-%d-%Y %H:%M:%S ", t)) + "now\r\n";
  EXPECT_TRUE(matched) << text;
}

TEST_F(LoggerTest, KeepsWhatTheFileHeld) {
  tarvex::test::WriteBytes(log_path, {'k', 'e', 'e', 'p', '\r', '\n'});
  LogMessage("more");
  const std::string text = ReadText(log_path);
  EXPECT_EQ(text.substr(0, 6), "keep\r\n");
  EXPECT_EQ(text.substr(text.size() - 7), " more\r\n");
}

TEST_F(LoggerTest, APipeUnderTheNameIsPassedOver) {
  EXPECT_TRUE(tarvex::test::ReturnsDespiteAPipe(log_path, [] { LogMessage("not waiting"); }));
}

TEST(LoggerAbsent, LogMessageWithoutLoggerDoesNothing) {
  ASSERT_EQ(theLogger, nullptr);
  LogMessage("nowhere");  // must not crash
}

}  // namespace
