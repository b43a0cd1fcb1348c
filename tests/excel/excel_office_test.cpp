// The office behind the plug-in goes away between tickets: killed, or its
// workbook window closed by the user. The next ticket reconnects and every
// ticket lands once.
#include <fstream>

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
// come many times a second; the weights lost are counted in one line.
TEST_F(ExcelPlugin, OfficeThatCannotRestartIsLoggedOnceAcrossWeights) {
  auto& excel = OfficeKilledAfterOneWeight("outage.xlsx");
  ASSERT_FALSE(HasFailure());
  const std::string from = LogTime();
  for (double w : {22.0, 23.0, 24.0, 25.0}) {
    const double next[4] = {w, 0, 0, 0};
    EXPECT_EQ(excel.WriteTimeDbl(0, next, 4, 1), -1);
    now_ += 1;
  }
  ASSERT_EQ(excel.DeInit(0), 0);
  const std::string log = ErrorLog();
  EXPECT_EQ(log.rfind("Excel Process Closed\r\r\n", 0), 0u) << log;
  EXPECT_NE(log.find("COleException"), std::string::npos) << log;
  EXPECT_EQ(CountOf(log, "\r\r\n"), 3u) << log;
  EXPECT_NE(
      log.find("\r\r\n4 weights not written between " + from + " and " + LogTime() + "\r\r\n"),
      std::string::npos)
      << log;
  EXPECT_TRUE(boxes_.calls().empty());
}

// After the office died a new one is tried at most once per 30 seconds of the
// program's clock, however many weights and tickets come: each attempt may
// wait for an office start on the window's thread. What comes in between is
// kept: each ticket with its values in the error log, the weights counted in
// one line once the workbook is back. The outage's first ticket shows one box.
TEST_F(ExcelPlugin, OfficeStartsAfterAnOutageAreSpaced) {
  auto& excel = OfficeKilledAfterOneWeight("spaced.xlsx");
  ASSERT_FALSE(HasFailure());
  const auto book = root_ / "spaced.xlsx";
  const double lost[4] = {22, 0, 0, 0};
  const std::string from = LogTime();
  EXPECT_EQ(excel.WriteTimeDbl(0, lost, 4, 1), -1);
  env_.Unset("TARVEX_OFFICE_FOLDER");  // an office could start from now on

  now_ += 29;
  EXPECT_EQ(excel.WriteTimeDbl(0, lost, 4, 1), -1) << "no attempt before 30 s";
  Ticket ticket("Z", {2});
  ticket.fields()[3] = "say \"hi\"";
  for (int i = 0; i < 2; ++i) EXPECT_EQ(excel.WritePrt(0, ticket.fields(), 20), 0);
  ASSERT_EQ(boxes_.calls().size(), 1u);
  EXPECT_EQ(boxes_.calls()[0].text.str().rfind("Could not restart Excel\nCOleException", 0), 0u)
      << boxes_.calls()[0].text;
  EXPECT_EQ(RunningOffices(), 0);
  const std::string lost_at = LogTime();

  now_ += 1;
  const double back[4] = {23, 0, 0, 0};
  EXPECT_EQ(excel.WriteTimeDbl(0, back, 4, 1), 0);
  EXPECT_EQ(RunningOffices(), 1);
  ASSERT_EQ(excel.DeInit(0), 0);

  const std::string log = ErrorLog();
  const size_t cause_end = log.find("\r\r\n", log.find("COleException"));
  ASSERT_NE(cause_end, std::string::npos) << log;
  const size_t cause_start = log.rfind('\n', cause_end - 1) + 1;
  const std::string cause = log.substr(cause_start, cause_end - cause_start);
  std::string values = "F \"Z-1\", H \"Z-3\", I \"say \"\"hi\"\"\"";
  for (int item = 5; item <= 20; ++item) {
    values += ", " + std::string(1, static_cast<char>('F' + item - 1)) + " \"Z-" +
              std::to_string(item) + "\"";
  }
  const std::string ticket_line =
      "Ticket of " + lost_at + " not written [" + values + "]: " + cause + "\r\r\n";
  EXPECT_EQ(log, "Excel Process Closed\r\r\n" + cause + "\r\r\n" + ticket_line + ticket_line +
                     "2 weights not written between " + from + " and " + LogTime() + "\r\r\n");
  auto cells = ReadSheet(book);
  EXPECT_EQ(cells["C6"].Number(), 21);
  EXPECT_EQ(cells["C7"].Number(), 23);
  EXPECT_EQ(cells.count("F6"), 0u);
}

// A box at the output start about a step after the workbook opened (here the
// search for the first empty row, in a column that names no cell) begins no
// outage: when the office dies later and no new one can start, that outage's
// first ticket still shows its own box, and the next ticket none.
TEST_F(ExcelPlugin, ABoxWithoutAnOutageLeavesTheNextOutageItsBox) {
  layout_.StableWeightColumn = "1A";
  auto& excel = OfficeKilledAfterOneWeight("shown.xlsx");
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(boxes_.calls().size(), 1u);
  EXPECT_EQ(boxes_.calls()[0].caption, "COleDispatchException");
  Ticket ticket("S");
  for (int i = 0; i < 2; ++i) EXPECT_EQ(excel.WritePrt(0, ticket.fields(), 20), 0);
  ASSERT_EQ(boxes_.calls().size(), 2u);
  EXPECT_EQ(boxes_.calls()[1].text.str().rfind("Could not restart Excel\n", 0), 0u)
      << boxes_.calls()[1].text;
  ASSERT_EQ(excel.DeInit(0), 0);
}

// An office start that takes longer than the spacing (here each start takes 40 s
// of the program's clock, and fails): the next attempt still waits 30 s after
// it ended, so the window is not held by one office start after another.
TEST_F(ExcelPlugin, OfficeStartsAreSpacedFromTheEndOfTheLastOne) {
  auto& excel = OfficeKilledAfterOneWeight("slow.xlsx");
  ASSERT_FALSE(HasFailure());
  const auto folder = root_ / "slow office";
  const auto starts = root_ / "starts";
  std::filesystem::create_directories(folder);
  {
    std::ofstream office(folder / "soffice.bin");
    office << "#!/bin/sh\necho >> '" << starts.string() << "'\nexit 1\n";
  }
  std::filesystem::permissions(folder / "soffice.bin", std::filesystem::perms::owner_all);
  env_.Set("TARVEX_OFFICE_FOLDER", folder.string());
  auto started = [starts] { return CountOf(FileText(starts), "\n"); };
  SetClockSource([this, started] { return now_ + 40 * static_cast<std::time_t>(started()); });

  const double lost[4] = {22, 0, 0, 0};
  EXPECT_EQ(excel.WriteTimeDbl(0, lost, 4, 1), -1);
  const size_t first = started();
  ASSERT_GE(first, 1u) << "the weight after the kill tries an office";
  EXPECT_EQ(excel.WriteTimeDbl(0, lost, 4, 1), -1);
  EXPECT_EQ(started(), first) << "another start at once after one that took 40 s";
  now_ += 29;
  EXPECT_EQ(excel.WriteTimeDbl(0, lost, 4, 1), -1);
  EXPECT_EQ(started(), first) << "no attempt before 30 s";
  now_ += 1;
  EXPECT_EQ(excel.WriteTimeDbl(0, lost, 4, 1), -1);
  EXPECT_GT(started(), first) << "the next attempt 30 s after the last ended";
  ASSERT_EQ(excel.DeInit(0), 0);
  SetClockSource([this] { return now_; });
}

// A target workbook that does not exist: one box at the output start that
// names the cause, and the error log too; the tickets that follow raise no box
// of their own and do not fail (which would restart the output and show the
// box again), but each goes with its values to the error log. Once the
// workbook is there, the next attempt (30 s on) opens it.
TEST_F(ExcelPlugin, MissingWorkbookIsSaidOnceAndItsTicketsAreLogged) {
  auto& excel = Plugin("Excel2002");
  const auto book = root_ / "missing.xlsx";
  ASSERT_EQ(excel.Init(0, book.c_str(), &layout_, 0), 0);
  ASSERT_EQ(boxes_.calls().size(), 1u);
  const std::string box = boxes_.calls()[0].text.str();
  EXPECT_NE(box.find("could not be found"), std::string::npos) << box;
  Ticket a("A"), b("B");
  EXPECT_EQ(excel.WritePrt(0, a.fields(), 20), 0);
  const std::string a_at = LogTime();
  now_ += 5;
  const double weight[4] = {5, 0, 0, 0};
  EXPECT_EQ(excel.WriteDbl(0, weight, 4, 1), 0);
  EXPECT_EQ(excel.WritePrt(0, b.fields(), 20), 0);
  EXPECT_EQ(boxes_.calls().size(), 1u);

  const std::string log = ErrorLog();
  EXPECT_EQ(log.rfind(box + "\r\r\n", 0), 0u) << log;
  EXPECT_EQ(log.find("Closed"), std::string::npos) << log;
  EXPECT_NE(log.find("\nTicket of " + a_at + " not written [F \"A-1\", G \"A-2\", "),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(", Y \"B-20\"]: " + box + "\r\r\n"), std::string::npos) << log;
  EXPECT_EQ(CountOf(log, "\r\r\n"), 3u) << log;

  CopyBlankWorkbook("xlsx", book);
  now_ += 25;
  Ticket c("C");
  EXPECT_EQ(excel.WritePrt(0, c.fields(), 20), 0);
  ASSERT_EQ(excel.DeInit(0), 0);
  EXPECT_EQ(ReadSheet(book)["F6"].value, "C-1");
  EXPECT_EQ(boxes_.calls().size(), 1u);
  EXPECT_NE(ErrorLog().find("\r\r\n1 weight not written between "), std::string::npos)
      << ErrorLog();
}

// An unnamed workbook of a hidden office keeps its rows when the indicator lets
// go of it (it closes, or its output restarts): a copy in the data folder, named
// for the indicator and the program's time, and the window says where. Copies
// kept in the same second never replace each other: the later ones are numbered.
TEST_F(ExcelPlugin, UnnamedWorkbookIsKeptAcrossARestart) {
  auto& excel = Plugin("Excel2002");
  for (const char* prefix : {"A", "B"}) {
    ASSERT_EQ(excel.Init(4, "", &layout_, 1), 0);
    Ticket t(prefix);
    ASSERT_EQ(excel.WritePrt(4, t.fields(), 20), 0);
    ASSERT_EQ(excel.DeInit(4), 0);
    EXPECT_EQ(RunningOffices(), 0);
  }
  const std::vector<std::filesystem::path> kept = {KeptName(4), KeptName(4, 2)};
  EXPECT_EQ(DataFiles("Indicator 5 unnamed workbook ").size(), 2u);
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
