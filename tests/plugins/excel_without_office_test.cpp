// The spreadsheet plug-ins on a machine without the office's libraries: they
// still load, an output start says once why no application starts, and the
// tickets it could not take are kept with their values in the error log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/text_append.h"
#include "plugin_library.h"
#include "support/file_text.h"
#include "support/message_box_recorder.h"
#include "support/temp_dir.h"

namespace tarvex::test {
namespace {

constexpr char kChildFlag[] = "TARVEX_TEST_NO_OFFICE_CHILD";
// The program's clock in the child, which names the tickets' time in the log.
constexpr std::time_t kNow = 1'800'000'000;

// The test's own body, in a process of its own whose loader finds a broken
// office library first (LD_LIBRARY_PATH is read only at a process start).
void WithABrokenOfficeLibrary() {
  MessageBoxRecorder boxes;
  SetClockSource([] { return kNow; });
  PluginLibrary excel("Excel2002");
  ASSERT_NE(excel.Init, nullptr) << "the plug-in loads without the office's libraries";
  CCaptureSettings layout;
  ASSERT_EQ(excel.Init(0, "", &layout, 0), 0);
  const char* fields[20] = {"ticket"};
  for (int i = 0; i < 2; ++i) EXPECT_EQ(excel.WritePrt(0, fields, 20), 0);
  EXPECT_EQ(excel.DeInit(0), 0);
  const std::string said =
      "the spreadsheet application (LibreOffice Calc) is not installed or cannot start: ";
  ASSERT_EQ(boxes.calls().size(), 1u);
  const std::string box = boxes.calls()[0].text.str();
  EXPECT_EQ(box.rfind("Couldn't start Excel.\n" + said, 0), 0u) << box;
  EXPECT_NE(box.find("libuno_cppu.so.3"), std::string::npos) << box;
  const std::string log = FileText(std::filesystem::path(std::getenv("TARVEX_COMMON_APPDATA")) /
                                   "Halvorik Scale Mfg/Tarvex_2_30/Excel2002_Err.txt");
  const std::string reason = box.substr(box.find('\n') + 1);
  const std::string ticket = "Ticket of " + LocalTimeText("%m/%d/%y %H:%M:%S", kNow).str() +
                             " not written [F \"ticket\"]: " + reason + "\r\r\n";
  EXPECT_EQ(log, reason + "\r\r\n" + ticket + ticket);
  SetClockSource(nullptr);
}

TEST(ExcelWithoutOffice, OfficeLibrariesMissing) {
  if (std::getenv(kChildFlag)) return WithABrokenOfficeLibrary();
  if (!std::filesystem::exists(PluginPath("Excel2002"))) {
    GTEST_SKIP() << "no spreadsheet plug-ins in this build (no office SDK)";
  }
  TempDir dir;
  std::filesystem::create_directories(dir / "lib");
  std::ofstream(dir / "lib" / "libuno_cppu.so.3");  // empty: no library at all
  std::filesystem::create_directories(dir / "Halvorik Scale Mfg" / "Tarvex_2_30");
  const std::string command = std::string(kChildFlag) + "=1 LD_LIBRARY_PATH='" +
                              (dir / "lib").string() + "' TARVEX_COMMON_APPDATA='" + dir.folder() +
                              "' /proc/" + std::to_string(getpid()) +
                              "/exe --gtest_filter=ExcelWithoutOffice.OfficeLibrariesMissing"
                              " > '" +
                              (dir / "out").string() + "' 2>&1";
  const int status = std::system(command.c_str());
  const std::string out = FileText(dir / "out");
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

}  // namespace
}  // namespace tarvex::test
