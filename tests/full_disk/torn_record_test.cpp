// A disk that fills up in the middle of a record: every writer of records
// leaves the file as it was before that record, and once there is room again
// the next record starts on a clean line. The disk is "full" through a size
// limit a few bytes above what the file holds, so each record is cut part-way.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "app/logger.h"
#include "app/richctrl.h"
#include "plugins/plugin_library.h"
#include "support/file_size_limit.h"
#include "support/file_text.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace tarvex::test {
namespace {

namespace fs = std::filesystem;

// 2026-03-14 12:00:00 UTC, the daily log's clock.
constexpr std::time_t kNoon = 1773489600;

class NoonRichCtrl : public CRichCtrl {
 protected:
  std::time_t Now() const override { return kNoon; }
};

// The writers under test, each in a common data folder of its own.
class Writers {
 public:
  Writers() {
    env_.Set("TARVEX_COMMON_APPDATA", dir_.path().string());
    env_.Set("TZ", "UTC");
    ::tzset();
    fs::create_directories(DataFolder());
    CCaptureSettings settings;
    EXPECT_EQ(text_.Init(0, (dir_ / "tickets.txt").c_str(), &settings, 1), 0);
    // A target whose folder is missing: each ticket goes into the error log.
    EXPECT_EQ(text_.Init(1, (dir_ / "missing/tickets.txt").c_str(), &settings, 1), 0);
  }
  ~Writers() {
    text_.DeInit(0);
    text_.DeInit(1);
  }
  Writers(const Writers&) = delete;
  Writers& operator=(const Writers&) = delete;

  fs::path DataFolder() const { return dir_ / "Halvorik Scale Mfg/Tarvex_2_30"; }
  fs::path Root() const { return dir_.path(); }

  void Ticket(int instance, const std::string& value) {
    std::vector<const char*> fields(20, nullptr);
    fields[0] = value.c_str();
    EXPECT_EQ(text_.WritePrt(instance, fields.data(), 20), 0);
  }
  NoonRichCtrl& Window() { return window_; }

 private:
  TempDir dir_;
  ScopedEnv env_;
  PluginLibrary text_{"Text"};
  NoonRichCtrl window_;
};

struct WriterCase {
  const char* name;
  // The written file, under the data root.
  const char* file;
  // Writes one record holding `value`.
  std::function<void(Writers&, const std::string& value)> write;
  // One whole record holding "VALUE".
  const char* record;
};

void PrintTo(const WriterCase& c, std::ostream* os) {
  *os << c.name;
}

// "VALUE" in `pattern` replaced by `value`.
std::regex RecordOf(const std::string& pattern, const std::string& value) {
  std::string text = pattern;
  text.replace(text.find("VALUE"), 5, value);
  return std::regex(text);
}

const WriterCase kWriters[] = {
    {"TextOutput", "tickets.txt", [](Writers& w, const std::string& value) { w.Ticket(0, value); },
     "'[-0-9: ]+',VALUE\r\n"},
    {"TextErrorLog", "Halvorik Scale Mfg/Tarvex_2_30/Text_Err.txt",
     [](Writers& w, const std::string& value) { w.Ticket(1, value); },
     "'[-0-9: ]+' Capture line not written: [^\r\n]+\r\n'[-0-9: ]+',VALUE\r\n"},
    {"ProgramLog", "Halvorik Scale Mfg/Tarvex_2_30/log.txt",
     [](Writers& w, const std::string& value) {
       CLogger log((w.DataFolder() / "log.txt").c_str());
       log.Write(value.c_str());
     },
     "\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d VALUE\r\n"},
    {"DailyLog", "Halvorik Scale Mfg/Tarvex_2_30/Tarvex2026-03-14.txt",
     [](Writers& w, const std::string& value) { w.Window().AddLine((value + "\r\n").c_str(), 1); },
     // The window's CR LF, its LF stored as CR LF.
     "2026-03-14 12:00:00 VALUE\r\r\n"},
};

class TornRecord : public ::testing::TestWithParam<WriterCase> {};

TEST_P(TornRecord, NeverStaysAndTheNextRecordStartsClean) {
  const WriterCase& c = GetParam();
  Writers writers;
  const fs::path file = writers.Root() / c.file;
  // log.txt is written only while it exists.
  if (!fs::exists(file)) WriteBytes(file, {});

  c.write(writers, "1021");
  const std::string before = FileText(file);
  ASSERT_TRUE(std::regex_match(before, RecordOf(c.record, "1021"))) << before;

  {
    // Room for a few bytes of the next record, not for all of it.
    FileSizeLimit full(before.size() + 5);
    testing::internal::CaptureStderr();
    c.write(writers, "1022");
    testing::internal::GetCapturedStderr();
  }
  EXPECT_EQ(FileText(file), before);

  c.write(writers, "1023");
  const std::string after = FileText(file);
  ASSERT_EQ(after.substr(0, before.size()), before);
  const std::string added = after.substr(before.size());
  EXPECT_TRUE(std::regex_match(added, RecordOf(c.record, "1023"))) << added;
}

INSTANTIATE_TEST_SUITE_P(Writers, TornRecord, ::testing::ValuesIn(kWriters),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvex::test
