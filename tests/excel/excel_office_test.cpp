// The office behind the plug-in goes away between tickets: killed, or its
// workbook window closed by the user. The next ticket reconnects and every
// ticket lands once.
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

  // A weight written to the dead office fails out of the write, the program
  // reports it, and nothing of it stands in the file.
  const double values[4] = {7, 0, 0, 0};
  EXPECT_THROW(excel.WriteDbl(0, values, 4, 1), std::runtime_error);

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
  EXPECT_EQ(cells.count("A6"), 0u);
  EXPECT_TRUE(boxes_.calls().empty());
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
