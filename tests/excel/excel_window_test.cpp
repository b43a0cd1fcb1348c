// With an X display the workbook shows in the office's window unless the plug-in
// is told to hide it; the window's caption is what the liveness test follows.
#include <algorithm>
#include <cstdio>

#include "excel/excel_fixture.h"
#include "excel/office_user.h"
#include "platform/module/program_check.h"
#include "support/xvfb.h"

namespace tarvex::test {
namespace {

std::string Run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

// "IsViewable", "IsUnMapped", ... of the top-level window whose name holds `name`;
// "" when there is none.
std::string MapState(const std::string& display, const std::string& name) {
  std::string tree = Run("xwininfo -display " + display + " -root -tree 2>/dev/null");
  for (size_t at = tree.find(name); at != std::string::npos; at = tree.find(name, at + 1)) {
    size_t line = tree.rfind('\n', at) + 1;
    std::string id = tree.substr(line, tree.find(' ', tree.find_first_not_of(' ', line)) - line);
    std::string info = Run("xwininfo -display " + display + " -id " + id + " 2>/dev/null");
    size_t state = info.find("Map State: ");
    if (state == std::string::npos) continue;
    std::string value = info.substr(state + 11, info.find('\n', state) - state - 11);
    if (value == "IsViewable") return value;
  }
  return "";
}

struct WindowCase {
  const char* name;
  int visible;
  const char* state;
};

class ExcelWindow : public ExcelPlugin, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(ExcelWindow, ShowsTheWorkbookOnlyWhenVisible) {
  const WindowCase& c = GetParam();
  Xvfb x;
  ASSERT_TRUE(x.ok());
  env_.Set("DISPLAY", x.display());
  auto& excel = Plugin("Excel2002");
  const std::string file = std::string("window_") + c.name + ".xlsx";
  auto book = Workbook(file);
  ASSERT_EQ(excel.Init(0, book.c_str(), &layout_, c.visible), 0);
  EXPECT_EQ(MapState(x.display(), file + " - LibreOffice Calc"), c.state);
  Ticket t("W");
  ASSERT_EQ(excel.WritePrt(0, t.fields(), 20), 0);
  EXPECT_EQ(ErrorLog(), "") << "the caption still matches";
  ASSERT_EQ(excel.DeInit(0), 0);
  EXPECT_EQ(RunningOffices(), 0);
  EXPECT_EQ(ReadSheet(book)["F6"].value, "W-1");
  EXPECT_TRUE(boxes_.calls().empty());
}

INSTANTIATE_TEST_SUITE_P(Excel2002, ExcelWindow,
                         ::testing::Values(WindowCase{"Shown", 1, "IsViewable"},
                                           WindowCase{"Hidden", 0, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// An unnamed workbook shown on the display is left to the user when the
// indicator lets go of it: its office runs on with the rows, nothing is saved
// for it; once the user has closed it, the program's next regular check ends
// that office (or an output start, should that come first).
TEST_F(ExcelPlugin, ShownUnnamedWorkbookStaysOpenForTheUser) {
  Xvfb x;
  ASSERT_TRUE(x.ok());
  env_.Set("DISPLAY", x.display());
  auto& excel = Plugin("Excel2002");
  ASSERT_EQ(excel.Init(0, "", &layout_, 1), 0);
  Ticket t("S");
  ASSERT_EQ(excel.WritePrt(0, t.fields(), 20), 0);
  const DWORD office = NewestOfficePid();
  ASSERT_EQ(excel.DeInit(0), 0);
  EXPECT_EQ(RunningOffices(), 1);
  EXPECT_EQ(NewestOfficePid(), office);
  EXPECT_EQ(MapState(x.display(), "Untitled 1 - LibreOffice Calc"), "IsViewable");
  EXPECT_TRUE(DataFiles("Indicator").empty());
  EXPECT_TRUE(notes_.empty());
  EXPECT_TRUE(boxes_.calls().empty());

  RunProgramCheckTasks();
  EXPECT_EQ(RunningOffices(), 1) << "the user has not closed it yet";

  ASSERT_TRUE(CloseWorkbooksAsUser(office));
  RunProgramCheckTasks();
  EXPECT_EQ(RunningOffices(), 0);
  EXPECT_TRUE(DataFiles("Indicator").empty());

  // Left again and closed by the user: an output start ends it too.
  ASSERT_EQ(excel.Init(0, "", &layout_, 1), 0);
  ASSERT_EQ(excel.WritePrt(0, t.fields(), 20), 0);
  ASSERT_EQ(excel.DeInit(0), 0);
  ASSERT_TRUE(CloseWorkbooksAsUser(NewestOfficePid()));
  auto book = Workbook("after.xlsx");
  ASSERT_EQ(excel.Init(0, book.c_str(), &layout_, 1), 0);
  ASSERT_EQ(excel.DeInit(0), 0);
  EXPECT_EQ(RunningOffices(), 0);
}

// Workbooks left to the user when the program ends: one the user has not closed
// is saved as a hidden one is, as its office ends with the program; one the user
// has closed is theirs and leaves nothing. No office outlives the program.
TEST_F(ExcelPlugin, ShownUnnamedWorkbookIsSavedWhenTheProgramEnds) {
  Xvfb x;
  ASSERT_TRUE(x.ok());
  env_.Set("DISPLAY", x.display());
  auto& excel = Plugin("Excel2002");
  DWORD office[2] = {};
  for (int instance : {0, 1}) {
    ASSERT_EQ(excel.Init(instance, "", &layout_, 1), 0);
    Ticket t(instance == 0 ? "C" : "U");
    ASSERT_EQ(excel.WritePrt(instance, t.fields(), 20), 0);
    office[instance] = NewestOfficePid();
    ASSERT_EQ(excel.DeInit(instance), 0);
  }
  EXPECT_EQ(RunningOffices(), 2);
  ASSERT_TRUE(CloseWorkbooksAsUser(office[0]));

  RunProgramEndTasks();
  EXPECT_TRUE(DataFiles("Indicator 1 ").empty());
  auto kept = DataFiles("Indicator 2 unnamed workbook ");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(ReadSheet(kept[0])["F6"].value, "U-1");
  EXPECT_EQ(notes_, std::vector<std::string>{"1: Rows of the unnamed workbook saved to " +
                                             kept[0].string()});
  EXPECT_EQ(ErrorLog(), "Rows of the unnamed workbook saved to " + kept[0].string() + "\r\r\n");
  EXPECT_EQ(RunningOffices(), 0);
  EXPECT_TRUE(boxes_.calls().empty());

  // Nothing is left for a second end.
  RunProgramEndTasks();
  EXPECT_EQ(notes_.size(), 1u);
}

// One indicator whose output restarted leaves a shown unnamed workbook at each
// restart; the program's end saves them all in the same second, each under a
// name of its own.
TEST_F(ExcelPlugin, WorkbooksLeftByOneIndicatorAreAllSavedAtTheEnd) {
  Xvfb x;
  ASSERT_TRUE(x.ok());
  env_.Set("DISPLAY", x.display());
  auto& excel = Plugin("Excel2002");
  for (const char* prefix : {"P", "Q", "R"}) {
    ASSERT_EQ(excel.Init(2, "", &layout_, 1), 0);
    Ticket t(prefix);
    ASSERT_EQ(excel.WritePrt(2, t.fields(), 20), 0);
    ASSERT_EQ(excel.DeInit(2), 0);
  }
  EXPECT_EQ(RunningOffices(), 3);
  RunProgramEndTasks();
  EXPECT_EQ(RunningOffices(), 0);
  EXPECT_EQ(DataFiles("Indicator 3 unnamed workbook ").size(), 3u);
  std::vector<std::string> saved;
  for (int number : {1, 2, 3}) {
    saved.push_back(ReadSheet(KeptName(2, number))["F6"].value);
    EXPECT_NE(std::find(notes_.begin(), notes_.end(),
                        "2: Rows of the unnamed workbook saved to " + KeptName(2, number).string()),
              notes_.end())
        << number;
  }
  std::sort(saved.begin(), saved.end());
  EXPECT_EQ(saved, (std::vector<std::string>{"P-1", "Q-1", "R-1"}));
  EXPECT_TRUE(boxes_.calls().empty());
}

}  // namespace
}  // namespace tarvex::test
