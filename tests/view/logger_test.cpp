// The application log "log.txt": written only while it exists, one stamped line per call.
#include "app/logger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>

#include "app/doclist.h"
#include "app/logfiles.h"
#include "log_env.h"
#include "support/file_size_limit.h"
#include "view_fixture.h"

namespace {

using tarvex::test::FileText;
using tarvex::test::LogEnvironment;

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
  const std::string text = FileText(log_path);
  const std::regex shape(
      R"((\d\d-\d\d-\d{4} \d\d:\d\d:\d\d) first\r\n(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d) second\r\nhalf\r\n)");
  EXPECT_TRUE(std::regex_match(text, shape)) << text;
}

TEST_F(LoggerTest, StampIsTheLocalTimeOfTheCall) {
  tarvex::test::WriteBytes(log_path, {});
  const std::time_t before = std::time(nullptr);
  LogMessage("now");
  const std::time_t after = std::time(nullptr);
  const std::string text = FileText(log_path);
  bool matched = false;
  for (std::time_t t = before; t <= after; ++t)
    matched |= text == std::string(LocalTimeText("%m-%d-%Y %H:%M:%S ", t)) + "now\r\n";
  EXPECT_TRUE(matched) << text;
}

TEST_F(LoggerTest, KeepsWhatTheFileHeld) {
  tarvex::test::WriteBytes(log_path, {'k', 'e', 'e', 'p', '\r', '\n'});
  LogMessage("more");
  const std::string text = FileText(log_path);
  EXPECT_EQ(text.substr(0, 6), "keep\r\n");
  EXPECT_EQ(text.substr(text.size() - 7), " more\r\n");
}

TEST_F(LoggerTest, APipeUnderTheNameIsPassedOver) {
  EXPECT_TRUE(tarvex::test::ReturnsDespiteAPipe(log_path, [] { LogMessage("not waiting"); }));
}

// A "log.txt" that is there but cannot take its lines is said once in the
// first indicator's window, and again once it failed anew after a line went in.
struct LogFault {
  const char* name;
  const char* reason;
};

class LoggerFault : public tarvex::test::view::ViewTest,
                    public ::testing::WithParamInterface<LogFault> {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    AddDocToList(&doc);
    log_path = env.dir().path() / "log.txt";
    theLogger = new CLogger(log_path.c_str());
  }
  void TearDown() override {
    delete theLogger;
    theLogger = nullptr;
    RemoveDocFromList(&doc);
    ViewTest::TearDown();
  }
  // Breaks the log the way the case names; the returned guard undoes a size limit.
  std::unique_ptr<tarvex::test::FileSizeLimit> Break() {
    const std::string name = GetParam().name;
    if (name == "DiskFull")
      return std::make_unique<tarvex::test::FileSizeLimit>(std::filesystem::file_size(log_path));
    std::filesystem::remove(log_path);
    if (name == "FileIsAFolder") std::filesystem::create_directory(log_path);
    if (name == "FileIsAPipe") ::mkfifo(log_path.c_str(), 0600);
    return nullptr;
  }
  // The lines of the indicator's window that speak of the log.
  int Notices() const {
    const std::string text = view.LogCtrl.GetText();
    const std::string notice =
        "Error - Cannot write the log [" + log_path.string() + "] " + GetParam().reason + "\r\n";
    int count = 0;
    for (size_t at = text.find(notice); at != std::string::npos; at = text.find(notice, at + 1))
      ++count;
    return count;
  }

  std::filesystem::path log_path;
};

TEST_P(LoggerFault, IsSaidOnceInTheFirstIndicatorsWindow) {
  tarvex::test::WriteBytes(log_path, {});
  LogMessage("before");
  {
    auto guard = Break();
    LogMessage("one");
    LogMessage("two");
  }
  EXPECT_EQ(Notices(), 1) << view.LogCtrl.GetText();
  std::filesystem::remove_all(log_path);
  tarvex::test::WriteBytes(log_path, {});
  LogMessage("written");
  EXPECT_NE(FileText(log_path).find(" written\r\n"), std::string::npos);
  {
    auto guard = Break();
    LogMessage("three");
  }
  EXPECT_EQ(Notices(), 2) << view.LogCtrl.GetText();
}

INSTANTIATE_TEST_SUITE_P(Faults, LoggerFault,
                         ::testing::Values(LogFault{"DiskFull", std::strerror(EFBIG)},
                                           LogFault{"FileIsAFolder", std::strerror(EISDIR)},
                                           LogFault{"FileIsAPipe", "it is no plain file"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without an indicator window the notice goes to standard error; a missing
// file is the log switched off, nothing to say.
TEST_F(LoggerTest, WithoutAWindowTheFailureGoesToStandardError) {
  testing::internal::CaptureStderr();
  LogMessage("off");
  std::filesystem::create_directory(log_path);
  LogMessage("folder");
  LogMessage("folder again");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "Error - Cannot write the log [" + log_path.string() + "] " +
                      std::strerror(EISDIR) + "\r\n");
}

TEST(LoggerAbsent, LogMessageWithoutLoggerDoesNothing) {
  ASSERT_EQ(theLogger, nullptr);
  LogMessage("nowhere");  // must not crash
}

}  // namespace
