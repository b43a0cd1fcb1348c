// The log window: its 100-line tail, time stamps and the shared daily file.
#include "app/richctrl.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <regex>
#include <string>

#include "log_env.h"
#include "support/file_size_limit.h"

namespace {

using tarvex::test::At;
using tarvex::test::FileText;
using tarvex::test::LogEnvironment;

// A log window with a clock the test sets.
class ClockedRichCtrl : public CRichCtrl {
 public:
  std::time_t now = At();

 protected:
  std::time_t Now() const override { return now; }
};

std::string Numbered(int i) {
  return "line " + std::to_string(i) + "\r\n";
}

struct TrimCase {
  int added;       // lines added, each "line <n>\r\n"
  int first;       // number of the first line still shown
  int text_lines;  // lines with text in the window
};

class RichCtrlTrim : public ::testing::TestWithParam<TrimCase> {
 protected:
  LogEnvironment env;
};

TEST_P(RichCtrlTrim, KeepsTheNewestHundredLines) {
  const TrimCase& c = GetParam();
  ClockedRichCtrl log;
  for (int i = 1; i <= c.added; ++i) log.AddLine(Numbered(i).c_str(), 0);

  // The count includes the empty line after the last break.
  EXPECT_EQ(log.GetLineCount(), c.text_lines + 1);
  std::string expected;
  for (int i = c.first; i <= c.added; ++i) expected += Numbered(i);
  EXPECT_EQ(log.GetText(), expected);
}

INSTANTIATE_TEST_SUITE_P(Counts, RichCtrlTrim,
                         ::testing::Values(TrimCase{1, 1, 1}, TrimCase{99, 1, 99},
                                           TrimCase{100, 1, 100}, TrimCase{101, 2, 100},
                                           TrimCase{102, 3, 100}, TrimCase{250, 151, 100}),
                         [](const auto& info) {
                           return "Added" + std::to_string(info.param.added);
                         });

TEST(RichCtrlWindow, RemovesOnlyTheFirstLineWhateverItsBreak) {
  LogEnvironment env;
  ClockedRichCtrl log;
  // A caller whose text ends in a bare line feed: trimming must not eat into the next line.
  log.AddLine("first\n", 0);
  for (int i = 2; i <= 101; ++i) log.AddLine(Numbered(i).c_str(), 0);
  std::string expected;
  for (int i = 2; i <= 101; ++i) expected += Numbered(i);
  EXPECT_EQ(log.GetText(), expected);
}

TEST(RichCtrlWindow, AppendsAtTheEndEvenAfterTheUserMovedTheSelection) {
  LogEnvironment env;
  ClockedRichCtrl log;
  log.AddLine("one\r\n", 0);
  log.AddLine("two\r\n", 0);
  log.SetSel(0, 2);
  log.AddLine("three\r\n", 0);
  EXPECT_EQ(log.GetText(), "one\r\ntwo\r\nthree\r\n");
}

TEST(RichCtrlWindow, StampedLineStartsWithLocalDateAndTime) {
  LogEnvironment env;
  auto folder = env.DailyFolder();
  ClockedRichCtrl log;
  log.now = At(3 * 3600 + 4 * 60 + 5);
  log.AddLine("Connecting\r\n", 1);
  log.AddLine("12.5 LB\r\n", 0);
  const std::string shown = "2026-03-14 15:04:05 Connecting\r\n12.5 LB\r\n";
  EXPECT_EQ(log.GetText(), shown);
  // The file holds what the window shows, each LF stored as CR LF.
  EXPECT_EQ(FileText(folder / "Tarvex2026-03-14.txt"),
            "2026-03-14 15:04:05 Connecting\r\r\n12.5 LB\r\r\n");
}

TEST(RichCtrlWindow, RealClockStampHasTheFixedShape) {
  LogEnvironment env;
  CRichCtrl log;
  log.AddLine("x\r\n", 1);
  EXPECT_TRUE(
      std::regex_match(log.GetText(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d x\r\n)")))
      << log.GetText();
}

TEST(RichCtrlDailyFile, TwoIndicatorsShareOneFileInTimeOrder) {
  LogEnvironment env;
  auto folder = env.DailyFolder();
  ClockedRichCtrl first, second;
  first.AddLine("A1\r\n", 0);
  second.AddLine("B1\r\n", 0);
  first.AddLine("A2\r\n", 0);
  EXPECT_EQ(FileText(folder / "Tarvex2026-03-14.txt"), "A1\r\r\nB1\r\r\nA2\r\r\n");
}

TEST(RichCtrlDailyFile, AppendsToWhatTheFileAlreadyHolds) {
  LogEnvironment env;
  auto folder = env.DailyFolder();
  tarvex::test::WriteBytes(folder / "Tarvex2026-03-14.txt", {'o', 'l', 'd', '\r', '\n'});
  ClockedRichCtrl log;
  log.AddLine("new\r\n", 0);
  EXPECT_EQ(FileText(folder / "Tarvex2026-03-14.txt"), "old\r\nnew\r\r\n");
}

TEST(RichCtrlDailyFile, MidnightStartsTheNextDaysFile) {
  LogEnvironment env;
  auto folder = env.DailyFolder();
  ClockedRichCtrl log;
  log.now = At(12 * 3600 - 1);  // 23:59:59
  log.AddLine("before\r\n", 1);
  log.now = At(12 * 3600);  // 00:00:00 the next day
  log.AddLine("after\r\n", 1);
  EXPECT_EQ(FileText(folder / "Tarvex2026-03-14.txt"), "2026-03-14 23:59:59 before\r\r\n");
  EXPECT_EQ(FileText(folder / "Tarvex2026-03-15.txt"), "2026-03-15 00:00:00 after\r\r\n");
}

TEST(RichCtrlDailyFile, MissingFolderKeepsTheWindowAndMakesNoFile) {
  LogEnvironment env;
  auto folder = env.DailyFolder(false);
  ClockedRichCtrl log;
  log.AddLine("kept\r\n", 1);
  log.AddLine("also\r\n", 0);
  EXPECT_EQ(log.GetText(), "2026-03-14 12:00:00 kept\r\nalso\r\n");
  EXPECT_FALSE(std::filesystem::exists(folder.parent_path()));
  EXPECT_TRUE(std::filesystem::is_empty(env.dir().path()));
}

// A daily file that cannot be written (a full disk, something else in its
// place) is said once in the window, and again once it failed anew after a
// line went in; the lines themselves stay in the window.
struct DailyFault {
  const char* name;
  const char* reason;
};

class RichCtrlDailyFault : public ::testing::TestWithParam<DailyFault> {
 protected:
  // Breaks the daily file the way the case names; the returned guard undoes a
  // size limit.
  std::unique_ptr<tarvex::test::FileSizeLimit> Break() {
    const std::string name = GetParam().name;
    if (name == "FolderIsAFile") {
      std::filesystem::remove_all(folder);
      tarvex::test::WriteBytes(folder, {'x'});
    } else if (name == "FileIsAFolder") {
      std::filesystem::remove(file);
      std::filesystem::create_directory(file);
    } else if (name == "DiskFull") {
      return std::make_unique<tarvex::test::FileSizeLimit>(std::filesystem::file_size(file));
    }
    return nullptr;
  }
  void Heal() {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }

  LogEnvironment env;
  std::filesystem::path folder = env.DailyFolder();
  std::filesystem::path file = folder / "Tarvex2026-03-14.txt";
  ClockedRichCtrl log;
};

TEST_P(RichCtrlDailyFault, IsSaidOnceInTheWindow) {
  log.AddLine("before\r\n", 0);
  const std::string notice = "2026-03-14 12:00:00 Error - Cannot write the daily log [" +
                             file.string() + "] " + GetParam().reason + "\r\n";
  {
    auto guard = Break();
    log.AddLine("one\r\n", 0);
    log.AddLine("two\r\n", 0);
  }
  EXPECT_EQ(log.GetText(), "before\r\none\r\n" + notice + "two\r\n");
  Heal();
  log.AddLine("written\r\n", 0);
  EXPECT_EQ(FileText(file), "written\r\r\n");
  {
    auto guard = Break();
    log.AddLine("three\r\n", 0);
  }
  EXPECT_EQ(log.GetText(), "before\r\none\r\n" + notice + "two\r\nwritten\r\nthree\r\n" + notice);
}

INSTANTIATE_TEST_SUITE_P(Faults, RichCtrlDailyFault,
                         ::testing::Values(DailyFault{"FolderIsAFile", std::strerror(ENOTDIR)},
                                           DailyFault{"FileIsAFolder", std::strerror(EISDIR)},
                                           DailyFault{"DiskFull", std::strerror(EFBIG)}),
                         [](const auto& info) { return std::string(info.param.name); });

// Anyone who can write the folder can put a pipe under the day's name; the
// window's thread must not wait for a reader that never comes.
TEST(RichCtrlDailyFile, APipeUnderTheDaysNameIsPassedOver) {
  LogEnvironment env;
  auto folder = env.DailyFolder();
  ClockedRichCtrl log;
  EXPECT_TRUE(tarvex::test::ReturnsDespiteAPipe(folder / "Tarvex2026-03-14.txt",
                                                [&] { log.AddLine("shown\r\n", 0); }));
  EXPECT_EQ(log.GetText(), "shown\r\n2026-03-14 12:00:00 Error - Cannot write the daily log [" +
                               (folder / "Tarvex2026-03-14.txt").string() +
                               "] it is no plain file\r\n");
}

}  // namespace
