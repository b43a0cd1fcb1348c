// The office behind the plug-in goes away between tickets: killed, or its
// workbook window closed by the user. The next ticket reconnects and every
// ticket lands once.
#include <unistd.h>

#include <algorithm>

#include "excel/excel_fixture.h"
#include "excel/office_user.h"

namespace tarvex::test {
namespace {

TEST_F(ExcelPlugin, OfficeKilledBetweenTicketsLosesNoRow) {
  auto& excel = Plugin("Excel2002");
  auto book = Workbook("killed.xlsx");
  ASSERT_EQ(excel.Init(0, book.c_str(), &layout_, 0), 0);
  Ticket first("K");
  ASSERT_EQ(excel.WritePrt(0, first.fields(), 20), 0);
  ASSERT_TRUE(KillOffice(NewestOfficePid()));

  // A weight after the kill finds the office gone and starts it again, as a
  // ticket does, before it writes.
  const double values[4] = {7, 0, 0, 0};
  EXPECT_EQ(excel.WriteDbl(0, values, 4, 1), 0);

  Ticket second("L");
  ASSERT_EQ(excel.WritePrt(0, second.fields(), 20), 0);
  EXPECT_EQ(ErrorLog(), "Excel Process Closed\r\r\n");
  EXPECT_EQ(RunningOffices(), 1);
  ASSERT_EQ(excel.DeInit(0), 0);
  EXPECT_EQ(RunningOffices(), 0);

  auto cells = ReadSheet(book);
  EXPECT_EQ(cells["F6"].value, "K-1");
  EXPECT_EQ(cells["F7"].value, "L-1");
  EXPECT_EQ(cells.count("F8"), 0u);
  EXPECT_EQ(cells["A6"].Number(), 7);
  EXPECT_TRUE(boxes_.calls().empty());
}

// Timed weights of a hidden office that is killed between two of them: the next
// one starts the office again and lands in the next row; no write fails, so no
// box (with or without a status number) stops the output.
TEST_F(ExcelPlugin, OfficeKilledBetweenTimedWeightsResumes) {
  auto& excel = Plugin("Excel2002");
  auto book = Workbook("timed.xlsx");
  ASSERT_EQ(excel.Init(0, book.c_str(), &layout_, 0), 0);
  const double first[4] = {21, 0, 0, 0};
  ASSERT_EQ(excel.WriteTimeDbl(0, first, 4, 1), 0);
  ASSERT_TRUE(KillOffice(NewestOfficePid()));
  for (double w : {22.0, 23.0}) {
    const double next[4] = {w, 0, 0, 0};
    EXPECT_EQ(excel.WriteTimeDbl(0, next, 4, 1), 0);
  }
  ASSERT_EQ(excel.DeInit(0), 0);
  EXPECT_EQ(ErrorLog(), "Excel Process Closed\r\r\n");
  auto cells = ReadSheet(book);
  EXPECT_EQ(cells["C6"].Number(), 21);
  EXPECT_EQ(cells["C7"].Number(), 22);
  EXPECT_EQ(cells["C8"].Number(), 23);
  EXPECT_EQ(cells["D8"].kind, 'd');
  EXPECT_TRUE(boxes_.calls().empty());
}

// Timed weights while a killed office cannot start again: the loss and the
// reason are logged once for the outage, not again at every weight, which may
// come many times a second.
TEST_F(ExcelPlugin, OfficeThatCannotRestartIsLoggedOnceAcrossWeights) {
  auto& excel = Plugin("Excel2002");
  auto book = Workbook("outage.xlsx");
  ASSERT_EQ(excel.Init(0, book.c_str(), &layout_, 0), 0);
  const double first[4] = {21, 0, 0, 0};
  ASSERT_EQ(excel.WriteTimeDbl(0, first, 4, 1), 0);
  env_.Set("TARVEX_OFFICE_FOLDER", (root_ / "no office").string());
  ASSERT_TRUE(KillOffice(NewestOfficePid()));
  for (double w : {22.0, 23.0, 24.0, 25.0}) {
    const double next[4] = {w, 0, 0, 0};
    EXPECT_EQ(excel.WriteTimeDbl(0, next, 4, 1), -1);
  }
  const std::string log = ErrorLog();
  EXPECT_EQ(log.rfind("Excel Process Closed\r\r\n", 0), 0u) << log;
  EXPECT_NE(log.find("COleException"), std::string::npos) << log;
  EXPECT_EQ(CountOf(log, "\r\r\n"), 2u) << log;
  EXPECT_TRUE(boxes_.calls().empty());
  ASSERT_EQ(excel.DeInit(0), 0);
}

// An unnamed workbook of a hidden office keeps its rows when the indicator lets
// go of it (it closes, or its output restarts): a copy in the data folder, named
// for the indicator and the time, and the window says where.
TEST_F(ExcelPlugin, UnnamedWorkbookIsKeptAcrossARestart) {
  auto& excel = Plugin("Excel2002");
  for (const char* prefix : {"A", "B"}) {
    ASSERT_EQ(excel.Init(4, "", &layout_, 1), 0);
    Ticket t(prefix);
    ASSERT_EQ(excel.WritePrt(4, t.fields(), 20), 0);
    ASSERT_EQ(excel.DeInit(4), 0);
    EXPECT_EQ(RunningOffices(), 0);
    if (std::string(prefix) == "A") sleep(1);  // the next copy gets a name of its own
  }
  auto kept = DataFiles("Indicator 5 unnamed workbook ");
  ASSERT_EQ(kept.size(), 2u);
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept[0].extension(), ".xlsx");
  EXPECT_EQ(ReadSheet(kept[0])["F6"].value, "A-1");
  EXPECT_EQ(ReadSheet(kept[1])["F6"].value, "B-1");
  ASSERT_EQ(notes_.size(), 2u);
  EXPECT_EQ(notes_[0], "4: Rows of the unnamed workbook saved to " + kept[0].string());
  EXPECT_EQ(ErrorLog(), "Rows of the unnamed workbook saved to " + kept[0].string() +
                            "\r\r\nRows of the unnamed workbook saved to " + kept[1].string() +
                            "\r\r\n");
  EXPECT_TRUE(boxes_.calls().empty());

  // One that never got a row leaves nothing behind.
  ASSERT_EQ(excel.Init(4, "", &layout_, 1), 0);
  ASSERT_EQ(excel.DeInit(4), 0);
  EXPECT_EQ(DataFiles("Indicator 5 unnamed workbook ").size(), 2u);
}

TEST_F(ExcelPlugin, WorkbookWindowClosedByTheUser) {
  auto& excel = Plugin("Excel2002");
  auto book = Workbook("closed.xls");
  ASSERT_EQ(excel.Init(0, book.c_str(), &layout_, 0), 0);
  Ticket first("U");
  ASSERT_EQ(excel.WritePrt(0, first.fields(), 20), 0);
  ASSERT_TRUE(CloseWorkbooksAsUser(NewestOfficePid()));
  Ticket second("V");
  ASSERT_EQ(excel.WritePrt(0, second.fields(), 20), 0);
  EXPECT_EQ(ErrorLog(), "Excel Window Closed\r\r\n");
  ASSERT_EQ(excel.DeInit(0), 0);
  auto cells = ReadSheet(book);
  EXPECT_EQ(cells["F6"].value, "U-1");
  EXPECT_EQ(cells["F7"].value, "V-1");
  EXPECT_EQ(cells.count("F8"), 0u);
}

}  // namespace
}  // namespace tarvex::test
