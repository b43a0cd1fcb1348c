// Rows, cells and dates the plug-in writes, read back from the saved workbook
// without the office.
#include "excel/excel_fixture.h"
#include "excel/office_user.h"
#include "platform/automation/office_module.h"
#include "platform/automation/variant.h"
#include "platform/core/clock.h"

namespace tarvex::test {
namespace {

struct ReopenCase {
  const char* name;
  double weights[4];
  int next_row;  // where the first write after reopening goes
};

class ReopenedWorkbook : public ExcelPlugin, public ::testing::WithParamInterface<ReopenCase> {};

// Rows 6 to 9 written, the workbook closed and opened again: the search for the
// first empty row in the weight column decides where the next write goes.
TEST_P(ReopenedWorkbook, ContinuesAtTheFirstEmptyRow) {
  const ReopenCase& c = GetParam();
  auto& excel = Plugin("Excel2002");
  auto book = Workbook("weights.xls");
  ASSERT_EQ(excel.Init(0, book.c_str(), &layout_, 0), 0);
  for (double w : c.weights) {
    const double values[4] = {w, 1, 2, 3};
    ASSERT_EQ(excel.WriteDbl(0, values, 4, 1), 0);
  }
  ASSERT_EQ(excel.DeInit(0), 0);
  EXPECT_EQ(RunningOffices(), 0) << "DeInit of an opened workbook ends its office";

  auto cells = ReadSheet(book);
  for (int row = 6; row <= 9; ++row) {
    std::string r = std::to_string(row);
    EXPECT_EQ(cells["A" + r].Number(), c.weights[row - 6]);
    EXPECT_EQ(cells["B" + r].kind, 'd') << "B" << r;
    EXPECT_NE(cells["B" + r].ShownFormat().find("mm/dd/yy"), std::string::npos)
        << cells["B" + r].format;
  }
  EXPECT_EQ(cells.count("C6"), 0u) << "platform columns are empty in the default layout";
  EXPECT_EQ(cells.size(), 8u);

  ASSERT_EQ(excel.Init(0, book.c_str(), &layout_, 0), 0);
  const double last[4] = {99, 0, 0, 0};
  ASSERT_EQ(excel.WriteDbl(0, last, 4, 1), 0);
  ASSERT_EQ(excel.DeInit(0), 0);
  cells = ReadSheet(book);
  EXPECT_EQ(cells["A" + std::to_string(c.next_row)].Number(), 99);
  EXPECT_TRUE(boxes_.calls().empty());
}

INSTANTIATE_TEST_SUITE_P(Excel2002, ReopenedWorkbook,
                         ::testing::Values(ReopenCase{"FourRowsUsed", {10, 20, 30, 40}, 10},
                                           ReopenCase{"ZeroCountsAsEmpty", {10, 20, 0, 40}, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

// The next free ticket row is searched down item column 1, not the print
// date/time column: tickets in rows 6 to 9 of which the last two had no item 1
// leave the date column filled to row 9 but item column 1 only to row 7, so the
// ticket after reopening lands in row 8 (over the dates of the itemless rows).
TEST_F(ExcelPlugin, ReopenedTicketsContinueBelowItemColumnOne) {
  auto& excel = Plugin("Excel2002");
  auto book = Workbook("items.xlsx");
  ASSERT_EQ(excel.Init(0, book.c_str(), &layout_, 0), 0);
  Ticket full_a("A"), full_b("B"), no_item_c("C", {1}), no_item_d("D", {1});
  for (Ticket* t : {&full_a, &full_b, &no_item_c, &no_item_d}) {
    ASSERT_EQ(excel.WritePrt(0, t->fields(), 20), 0);
  }
  ASSERT_EQ(excel.DeInit(0), 0);
  auto cells = ReadSheet(book);
  ASSERT_EQ(cells["E9"].kind, 'd');
  ASSERT_EQ(cells["F7"].value, "B-1");
  ASSERT_EQ(cells.count("F8"), 0u);

  ASSERT_EQ(excel.Init(0, book.c_str(), &layout_, 0), 0);
  Ticket next("N");
  ASSERT_EQ(excel.WritePrt(0, next.fields(), 20), 0);
  ASSERT_EQ(excel.DeInit(0), 0);
  cells = ReadSheet(book);
  EXPECT_EQ(cells["F8"].value, "N-1");
  EXPECT_EQ(cells["G8"].value, "N-2");
  EXPECT_EQ(cells["G9"].value, "D-2");
  EXPECT_EQ(cells.count("F10"), 0u);
  EXPECT_TRUE(boxes_.calls().empty());
}

// Values 1 to 3 of a weight go to the platform columns 1 to 3 of the layout.
TEST_F(ExcelPlugin, PlatformWeightsGoToTheirOwnColumns) {
  auto& excel = Plugin("Excel2002");
  auto book = Workbook("platforms.xlsx");
  const char* stable[3] = {"H", "I", "J"};
  const char* timed[3] = {"K", "L", "M"};
  for (int i = 0; i < 3; ++i) {
    layout_.StablePlatformColumns[i] = stable[i];
    layout_.TimedPlatformColumns[i] = timed[i];
  }
  ASSERT_EQ(excel.Init(0, book.c_str(), &layout_, 0), 0);
  const double stable_values[4] = {100, 11, 12, 13};
  const double timed_values[4] = {200, 21, 22, 23};
  ASSERT_EQ(excel.WriteDbl(0, stable_values, 4, 1), 0);
  ASSERT_EQ(excel.WriteTimeDbl(0, timed_values, 4, 1), 0);
  ASSERT_EQ(excel.DeInit(0), 0);
  auto cells = ReadSheet(book);
  const std::map<std::string, double> expected = {{"A6", 100}, {"H6", 11}, {"I6", 12}, {"J6", 13},
                                                  {"C6", 200}, {"K6", 21}, {"L6", 22}, {"M6", 23}};
  for (const auto& [cell, value] : expected) EXPECT_EQ(cells[cell].Number(), value) << cell;
  EXPECT_EQ(cells.size(), expected.size() + 2) << "and the two date cells B6, D6";
}

// A write that waited for the plug-in (behind a box of its own) is dated when
// it was taken: its date cell shows that time, not the clock's.
TEST_F(ExcelPlugin, DateCellsShowWhenTheWriteWasTaken) {
  auto& excel = Plugin("Excel2002");
  auto book = Workbook("taken.xlsx");
  ASSERT_EQ(excel.Init(0, book.c_str(), &layout_, 0), 0);
  const std::time_t taken = now_ - 3617;
  {
    const TakenTimeScope waited(taken);
    Ticket ticket("T");
    ASSERT_EQ(excel.WritePrt(0, ticket.fields(), 20), 0);
    const double stable[4] = {100, 0, 0, 0};
    ASSERT_EQ(excel.WriteDbl(0, stable, 4, 1), 0);
  }
  const double timed[4] = {200, 0, 0, 0};
  ASSERT_EQ(excel.WriteTimeDbl(0, timed, 4, 1), 0);
  ASSERT_EQ(excel.DeInit(0), 0);
  auto cells = ReadSheet(book);
  const struct {
    const char* cell;
    std::time_t when;
  } dates[] = {{"E6", taken}, {"B6", taken}, {"D6", now_}};
  for (const auto& date : dates) {
    EXPECT_NEAR(cells[date.cell].Number(), COleDateTime::FromTime(date.when).m_dt, 1e-6)
        << date.cell;
  }
}

struct BadCellCase {
  const char* name;
  bool ticket;              // a ticket (else a timed weight)
  int bad_column;           // item column (ticket) or timed platform column (weight), from 1
  const char* written;      // the cells of row 6 written before the bad one
  const char* not_written;  // the cells of row 6 after it
};

class BadCellInARow : public ExcelPlugin, public ::testing::WithParamInterface<BadCellCase> {};

// A column in the middle of the layout that names no cell: the write raises
// the office's error to the program at that cell; the cells before it stay
// written, none after it is, and the row is not counted, so the next write
// goes to the same row.
TEST_P(BadCellInARow, StopsTheWriteThereAndKeepsTheRow) {
  const BadCellCase& c = GetParam();
  auto& excel = Plugin("Excel2002");
  auto book = Workbook("badcell.xlsx");
  for (int i = 0; i < 3; ++i) layout_.TimedPlatformColumns[i] = std::string(1, 'K' + i).c_str();
  if (c.ticket) {
    layout_.ItemColumns[c.bad_column - 1] = "1A";
  } else {
    layout_.TimedPlatformColumns[c.bad_column - 1] = "1A";
  }
  ASSERT_EQ(excel.Init(0, book.c_str(), &layout_, 0), 0);
  for (const char* prefix : {"T", "U"}) {
    Ticket t(prefix);
    const double values[4] = {prefix[0] == 'T' ? 5.0 : 9.0, 6, 7, 8};
    try {
      if (c.ticket) {
        excel.WritePrt(0, t.fields(), 20);
      } else {
        excel.WriteTimeDbl(0, values, 4, 1);
      }
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("\"1A6\""), std::string::npos) << e.what();
    }
  }
  ASSERT_EQ(excel.DeInit(0), 0);
  auto cells = ReadSheet(book);
  std::istringstream written(c.written), not_written(c.not_written);
  for (std::string cell; written >> cell;) EXPECT_EQ(cells.count(cell), 1u) << cell;
  for (std::string cell; not_written >> cell;) EXPECT_EQ(cells.count(cell), 0u) << cell;
  // The second write went to the same row.
  if (c.ticket) {
    EXPECT_EQ(cells["F6"].value, "U-1");
  } else {
    EXPECT_EQ(cells["C6"].Number(), 9);
  }
  EXPECT_EQ(cells.count("C7") + cells.count("E7") + cells.count("F7"), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Excel2002, BadCellInARow,
    ::testing::Values(BadCellCase{"TicketItemFive", true, 5, "E6 F6 G6 H6 I6", "J6 K6 Y6"},
                      BadCellCase{"TimedPlatformTwo", false, 2, "C6 K6", "M6 D6"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExcelPlugin, TicketFillsItsRowAndNullFieldsStayUntouched) {
  auto& excel = Plugin("Excel2002");
  auto book = Workbook("tickets.xlsx");
  ASSERT_EQ(excel.Init(3, book.c_str(), &layout_, 0), 0);
  Ticket first("A");
  Ticket second("B", {3, 7});
  Ticket third("C");
  third.fields()[1] = "1234.5";
  third.fields()[4] = "";
  ASSERT_EQ(excel.WritePrt(3, first.fields(), 20), 0);
  ASSERT_EQ(excel.WritePrt(3, second.fields(), 20), 0);
  ASSERT_EQ(excel.WritePrt(3, third.fields(), 20), 0);
  ASSERT_EQ(excel.DeInit(3), 0);

  auto cells = ReadSheet(book);
  for (int row : {6, 7, 8}) {
    std::string r = std::to_string(row);
    EXPECT_EQ(cells["E" + r].kind, 'd');
    EXPECT_NE(cells["E" + r].format.find("hh:mm:ss"), std::string::npos) << cells["E" + r].format;
  }
  EXPECT_EQ(cells["F6"].value, "A-1");
  EXPECT_EQ(cells["Y6"].value, "A-20");
  EXPECT_EQ(cells["F7"].value, "B-1");
  EXPECT_EQ(cells.count("H7"), 0u) << "field 3 was NULL";
  EXPECT_EQ(cells.count("L7"), 0u) << "field 7 was NULL";
  EXPECT_EQ(cells["M7"].value, "B-8");
  EXPECT_EQ(cells["G8"].kind, 'n') << "a number in a ticket is stored as a number";
  EXPECT_EQ(cells["G8"].Number(), 1234.5);
  EXPECT_EQ(cells.count("J8"), 0u) << "an empty field is not written";
  EXPECT_EQ(cells.size(), 3u * 21 - 2 - 1);
  EXPECT_EQ(ErrorLog(), "");
}

// A caption longer than 99 characters never matches the one kept at connect
// time: every ticket logs the closed window and reconnects, and still lands once.
TEST_F(ExcelPlugin, LongCaptionReconnectsForEveryTicket) {
  auto& excel = Plugin("Excel2002");
  auto book = Workbook(std::string(100, 'w') + ".xls");
  ASSERT_EQ(excel.Init(0, book.c_str(), &layout_, 0), 0);
  for (const char* prefix : {"P", "Q", "R"}) {
    Ticket t(prefix);
    ASSERT_EQ(excel.WritePrt(0, t.fields(), 20), 0);
    // A weight compares only the part of the caption kept: no reconnect.
    const double values[4] = {1, 0, 0, 0};
    ASSERT_EQ(excel.WriteTimeDbl(0, values, 4, 1), 0);
  }
  ASSERT_EQ(excel.DeInit(0), 0);
  EXPECT_EQ(ErrorLog(),
            "Excel Window Closed\r\r\nExcel Window Closed\r\r\nExcel Window Closed\r\r\n");
  auto cells = ReadSheet(book);
  EXPECT_EQ(cells["F6"].value, "P-1");
  EXPECT_EQ(cells["F7"].value, "Q-1");
  EXPECT_EQ(cells["F8"].value, "R-1");
  EXPECT_EQ(cells.count("F9"), 0u);
}

struct NoOfficeCase {
  const char* plugin;
  const char* cause;  // "profile": no folder for its profile; "program": none installed
  int write_dbl;
  bool logs;  // the variant keeps an error log
};

class WithoutExcel : public ExcelPlugin, public ::testing::WithParamInterface<NoOfficeCase> {};

// The office cannot start: one box says why, the log keeps the reason, and the
// writes give the variant's results; no ticket adds a box or restarts the output.
// A variant with an error log keeps each ticket there with its values, and
// counts the weights it could not write in one line.
TEST_P(WithoutExcel, SaysWhyOnceAndWritesGiveTheVariantsResults) {
  const NoOfficeCase& c = GetParam();
  auto& excel = Plugin(c.plugin);
  std::string reason;
  if (std::string(c.cause) == "profile") {
    env_.Set("TMPDIR", (root_ / "no such folder").string());
    reason = "no folder for the office profile in " + (root_ / "no such folder").string();
  } else {
    env_.Set("TARVEX_OFFICE_FOLDER", (root_ / "no office").string());
    reason = (root_ / "no office" / "soffice.bin").string() +
             " cannot be run: No such file or directory";
  }
  const std::string said =
      "the spreadsheet application (LibreOffice Calc) is not installed or cannot start: " + reason;
  // The box's first line, before the reason the log repeats.
  const std::string could_not_start = "Couldn't start Excel.\n";
  ASSERT_EQ(excel.Init(1, (root_ / "book.xls").c_str(), &layout_, 0), 0);
  ASSERT_EQ(boxes_.calls().size(), 1u);
  EXPECT_EQ(boxes_.calls()[0].text.str().rfind(could_not_start + said, 0), 0u)
      << boxes_.calls()[0].text;
  const double values[4] = {1, 2, 3, 4};
  EXPECT_EQ(excel.WriteDbl(1, values, 4, 1), c.write_dbl);
  EXPECT_EQ(excel.WriteTimeDbl(1, values, 4, 1), -1);
  for (const char* prefix : {"N", "O"}) {
    Ticket t(prefix);
    EXPECT_EQ(excel.WritePrt(1, t.fields(), 20), 0);
  }
  EXPECT_EQ(excel.DeInit(1), 0);
  const std::string log = ErrorLog();
  if (c.logs) {
    const std::string reason_line =
        boxes_.calls()[0].text.str().substr(could_not_start.size()) + "\r\r\n";
    EXPECT_EQ(log.rfind(said, 0), 0u) << log;
    EXPECT_EQ(log.rfind(reason_line, 0), 0u) << log;
    for (const char* prefix : {"N", "O"}) {
      const std::string ticket = "Ticket of " + LogTime() + " not written [F \"" + prefix +
                                 "-1\", G \"" + prefix + "-2\", ";
      EXPECT_NE(log.find("\n" + ticket), std::string::npos) << log;
    }
    EXPECT_EQ(CountOf(log, "]: " + reason_line), 2u) << log;
    EXPECT_NE(log.find("\n2 weights not written between "), std::string::npos) << log;
    EXPECT_EQ(CountOf(log, "\r\r\n"), 4u) << log;
  } else {
    EXPECT_EQ(log, "");
  }
  EXPECT_EQ(boxes_.calls().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Variants, WithoutExcel,
                         ::testing::Values(NoOfficeCase{"Excel2002", "profile", 0, true},
                                           NoOfficeCase{"Excel2002", "program", 0, true},
                                           NoOfficeCase{"Excel2000", "program", -1, false},
                                           NoOfficeCase{"Excel97", "profile", -1, false}),
                         [](const auto& info) {
                           return std::string(info.param.plugin) + "_" + info.param.cause;
                         });

TEST_F(ExcelPlugin, TargetThatIsNoWorkbookShowsTheDispatchBox) {
  auto& excel = Plugin("Excel2002");
  auto target = root_ / "report.xls";
  std::ofstream(target) << std::string(2000, '\x01');
  ASSERT_EQ(excel.Init(2, target.c_str(), &layout_, 1), 0);
  ASSERT_EQ(boxes_.calls().size(), 1u);
  const MessageBoxCall box = boxes_.calls()[0];
  EXPECT_EQ(box.caption, "COleDispatchException");
  EXPECT_EQ(box.text.str().rfind("COleDispatchException. SCODE: 000003ec, Description: \"'" +
                                     target.string() + "' cannot be opened",
                                 0),
            0u)
      << box.text;
  EXPECT_EQ(box.text.Right(2), "\".");
  EXPECT_EQ(excel.DeInit(2), 0);
  EXPECT_EQ(RunningOffices(), 0);
}

// An item column that names no cell: the office's error leaves WritePrt for the
// program to report, and the ticket it did not take is kept with its values in
// the error log, as one without a workbook is.
TEST_F(ExcelPlugin, BadColumnRaisesOutOfTheWrite) {
  auto& excel = Plugin("Excel2002");
  layout_.ItemColumns[0] = "1A";
  ASSERT_EQ(excel.Init(0, Workbook("bad.xls").c_str(), &layout_, 0), 0);
  // The search for the first empty row already meets the error: its box.
  ASSERT_EQ(boxes_.calls().size(), 1u);
  EXPECT_EQ(boxes_.calls()[0].caption, "COleDispatchException");
  Ticket t("X");
  try {
    excel.WritePrt(0, t.fields(), 20);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("\"1A6\""), std::string::npos) << e.what();
  }
  EXPECT_EQ(excel.DeInit(0), 0);
  const std::string log = ErrorLog();
  const size_t entry =
      log.find("Ticket of " + LogTime() + " not written [1A \"X-1\", G \"X-2\", H \"X-3\"");
  ASSERT_NE(entry, std::string::npos) << log;
  const std::string line = log.substr(entry, log.find('\n', entry) - entry);
  EXPECT_NE(line.find("Y \"X-20\"]: "), std::string::npos) << line;
  EXPECT_NE(line.find("\"1A6\""), std::string::npos) << line;
}

// A sheet whose Range answers no object, and no error: the ticket fails the
// output at its first cell, and is kept with its values in the error log, as
// one the workbook refused. The plug-in runs from a copy of its own beside an
// office module that answers so (the real office raises an error instead).
TEST_F(ExcelPlugin, TicketWithNoCellToWriteToIsLogged) {
  const auto folder = root_.path() / "office without cells";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(std::filesystem::canonical(PluginPath("Excel2002")),
                             folder / "Tarvex_Excel2002.so");
  std::filesystem::create_symlink(
      TARVEX_TEST_PROGRAM_DIR "office_without_cells/" + std::string(kOfficeModuleFile),
      folder / kOfficeModuleFile);
  PluginLibrary excel(PluginLibrary::File{(folder / "Tarvex_Excel2002.so").string()});
  ASSERT_EQ(excel.Init(0, (root_.path() / "book.xlsx").c_str(), &layout_, 0), 0);
  Ticket ticket("X", {3});
  EXPECT_EQ(excel.WritePrt(0, ticket.fields(), 20), -1);
  EXPECT_EQ(excel.DeInit(0), 0);
  std::string values = "F \"X-1\", G \"X-2\"";
  for (int item = 4; item <= 20; ++item) {
    values += ", " + std::string(1, static_cast<char>('F' + item - 1)) + " \"X-" +
              std::to_string(item) + "\"";
  }
  EXPECT_EQ(ErrorLog(), "GetRange Error Cell [E6]\r\r\nTicket of " + LogTime() + " not written [" +
                            values + "]: no cell to write to\r\r\n");
  EXPECT_TRUE(boxes_.calls().empty());
}

TEST_F(ExcelPlugin, OlderVariantWritesThroughItsOwnOpen) {
  auto& excel = Plugin("Excel97");
  auto book = Workbook("old.xls");
  ASSERT_EQ(excel.Init(0, book.c_str(), &layout_, 1), 0);
  const double values[4] = {5, 6, 7, 8};
  ASSERT_EQ(excel.WriteTimeDbl(0, values, 4, 1), 0);
  Ticket t("O");
  ASSERT_EQ(excel.WritePrt(0, t.fields(), 20), 0);
  ASSERT_EQ(excel.DeInit(0), 0);
  auto cells = ReadSheet(book);
  EXPECT_EQ(cells["C6"].Number(), 5);
  EXPECT_EQ(cells["D6"].kind, 'd');
  EXPECT_EQ(cells["F6"].value, "O-1");
  EXPECT_EQ(ErrorLog(), "");
  EXPECT_TRUE(boxes_.calls().empty());
}

}  // namespace
}  // namespace tarvex::test
