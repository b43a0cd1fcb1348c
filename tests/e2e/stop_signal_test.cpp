// A stop from outside (a logout or service stop: SIGTERM, Ctrl+C: SIGINT, a
// closed terminal: SIGHUP) through the whole program, run as its own process:
// indicator 1 writes to an unnamed workbook in a hidden office, 2 to a text
// file, 3 to an SQLite database. Every ticket the program took before the
// signal is kept, no office outlives it, and the next start works.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/ticket_profile.h"
#include "excel/office_user.h"
#include "platform/automation/office_windows.h"
#include "platform/core/messagebox.h"
#include "platform/sync/handle.h"
#include "support/file_text.h"
#include "support/run_command.h"
#include "support/running_program.h"
#include "support/sanitized.h"
#include "support/stop_signal_cases.h"
#include "support/wait_until.h"
#include "support/workbook_reader.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tarvex::test::CountOf;
using tarvex::test::FileText;

class StopSignal : public testing::TestWithParam<tarvex::test::StopSignalCase> {
 protected:
  void SetUp() override {
    // These tests judge the program's own exit status. In the sanitizer build the
    // leak checker's tracer now and then crashes at the end of a process that
    // talked to an office, a fault of the runtime that turns the status into 1;
    // the plug-ins' leaks are checked in their own tests, in process.
    if (tarvex::test::kSanitized) program_.AddEnvironment("ASAN_OPTIONS=detect_leaks=0");
    program_.KeepLog();
    data_ = program_.DataFolder();
    // The database is made before the program's start writes the folder.
    fs::create_directories(data_);
    const auto created = tarvex::test::RunCommand(
        {"sqlite3", database_.string()},
        "CREATE TABLE WTRECORDS (DateTime TIMESTAMP, Ticket VARCHAR(20), Gross VARCHAR(20));\n");
    ASSERT_EQ(created.exit_code, 0) << created.output;
  }

  void Start() {
    std::vector<CIndSettings> indicators(3);
    const char* plugins[] = {"Excel2002", "Text", "ADO"};
    const std::string targets[] = {"", text_.string(),
                                   "Driver=SQLite3;Database=" + database_.string()};
    for (int i = 0; i < 3; ++i) {
      CIndSettings& ind = indicators[i];
      ind.Name.Format("Scale %d", i + 1);
      ind.DDETopic.Format("SCALE%d", i + 1);
      ind.PlugInName = plugins[i];
      ind.OutputTarget = targets[i].c_str();
      ind.OutputFlags = 1;    // tickets
      ind.PlugInOptions = 1;  // the workbook stays hidden
    }
    CCaptureSettings& table = indicators[2].Capture;
    table.PrintDateTimeColumn = "DateTime";
    for (auto& column : table.ItemColumns) column.Empty();
    table.ItemColumns[0] = "Ticket";
    table.ItemColumns[1] = "Gross";
    CDevProfile profile;
    tarvex::test::TicketProfile(profile);
    std::string error;
    ASSERT_TRUE(program_.Start(indicators, profile, &error)) << error;
  }

  // Plays ticket `number` on every indicator and waits until each has taken it
  // (its line in the program's log comes before the output's write, on the
  // same pass of the loop: a signal is read after that write).
  void PlayTickets(int number) {
    const std::string line = "Ticket: " + std::to_string(number) + " ";
    for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(program_.pty(i).Write(tarvex::test::Ticket(number)));
    ASSERT_TRUE(tarvex::test::WaitUntil(
        [&] { return CountOf(FileText(data_ + "log.txt"), line) >= 3; }, 20s))
        << FileText(data_ + "log.txt");
  }

  // The office of indicator 1, held so its end can be seen after the program's.
  HANDLE Office() {
    const auto offices = tarvex::test::OfficesOf(static_cast<DWORD>(program_.process()->pid()));
    return offices.size() == 1 ? OpenProcess(PROCESS_ALL_ACCESS, FALSE, offices[0]) : nullptr;
  }

  std::vector<fs::path> Kept() const {
    return tarvex::test::FilesStartingWith(data_, "Indicator 1 unnamed workbook ");
  }
  std::string Rows() const {
    return tarvex::test::RunCommand(
               {"sqlite3", database_.string(), "SELECT Ticket, Gross FROM WTRECORDS;"})
        .output;
  }

  // Tickets 41 and 42 of every indicator are kept: the unnamed workbook's rows
  // saved as at a normal end (the log says where), the text file's lines and
  // the database's rows.
  void ExpectTicketsKept() {
    const auto kept = Kept();
    ASSERT_EQ(kept.size(), 1u);
    auto cells = tarvex::test::ReadSheet(kept[0]);
    EXPECT_EQ(cells["F6"].Number(), 41);
    EXPECT_EQ(cells["F7"].Number(), 42);
    EXPECT_EQ(cells.count("F8"), 0u);
    EXPECT_EQ(CountOf(FileText(data_ + "log.txt"),
                      "Indicator 1: Rows of the unnamed workbook saved to " + kept[0].string()),
              1u)
        << FileText(data_ + "log.txt");
    const std::string text = FileText(text_);
    EXPECT_EQ(CountOf(text, ",41,1200 kg\r\n"), 1u) << text;
    EXPECT_EQ(CountOf(text, ",42,1200 kg\r\n"), 1u) << text;
    EXPECT_EQ(Rows(), "41|1200 kg\n42|1200 kg\n");
  }

  // The program starts again on the same folders and takes a ticket.
  void StartsAgain() {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(PlayTickets(43));
    // Written after its log line, before the end.
    EXPECT_EQ(program_.Stop(), 0) << program_.LastErrors();
    EXPECT_EQ(CountOf(FileText(text_), ",43,1200 kg\r\n"), 1u) << FileText(text_);
  }

  tarvex::test::RunningProgram program_;
  std::string data_;
  const fs::path text_ = fs::path(program_.DataFolder()).parent_path() / "tickets.txt";
  const fs::path database_ = fs::path(program_.DataFolder()).parent_path() / "scale.db";
};

TEST_P(StopSignal, EveryTicketIsKeptAndTheNextStartWorks) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(PlayTickets(41));
  ASSERT_NO_FATAL_FAILURE(PlayTickets(42));
  HANDLE office = Office();
  ASSERT_NE(office, nullptr);

  program_.process()->Signal(GetParam().signal);
  EXPECT_EQ(program_.process()->Wait(60s), 0) << program_.process()->Errors();
  EXPECT_EQ(WaitForSingleObject(office, 10000), WAIT_OBJECT_0) << "the office outlived the program";
  CloseHandle(office);

  ASSERT_NO_FATAL_FAILURE(ExpectTicketsKept());
  ASSERT_NO_FATAL_FAILURE(StartsAgain());
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, tarvex::test::StopSignalCases(),
                         tarvex::test::StopSignalCaseName);

// A logout stops the program with SIGTERM and, right after it, SIGHUP: one
// stop, whose end keeps every ticket as SIGTERM alone does.
TEST_F(StopSignal, ALogoutsHangupAfterItsTermKeepsEveryTicket) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(PlayTickets(41));
  ASSERT_NO_FATAL_FAILURE(PlayTickets(42));

  program_.process()->Signal(SIGTERM);
  program_.process()->Signal(SIGHUP);
  EXPECT_EQ(program_.process()->Wait(60s), 0) << program_.process()->Errors();
  ASSERT_NO_FATAL_FAILURE(ExpectTicketsKept());
}

// A second signal while the first one's end runs ends the program at once,
// with a status that says so; its office goes with it.
TEST_F(StopSignal, ASecondSignalEndsAtOnce) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(PlayTickets(41));
  HANDLE office = Office();
  ASSERT_NE(office, nullptr);

  // Two kinds, so the kernel cannot merge them into one pending signal; the
  // end with an office takes far longer than the gap between them.
  program_.process()->Signal(SIGTERM);
  program_.process()->Signal(SIGINT);
  const int status = program_.process()->Wait(20s);
  EXPECT_TRUE(status == 128 + SIGTERM || status == 128 + SIGINT) << status;
  EXPECT_NE(program_.process()->Errors().find(
                "Tarvex ends at once: a second stop signal came while it was ending."),
            std::string::npos)
      << program_.process()->Errors();
  EXPECT_EQ(WaitForSingleObject(office, 10000), WAIT_OBJECT_0) << "the office outlived the program";
  CloseHandle(office);

  ASSERT_NO_FATAL_FAILURE(StartsAgain());
}

// A stop while one of the program's boxes is open (a plug-in that does not
// load, said in a box by the indicator's start of output): the box closes
// unanswered, the start it came from finishes (it makes the day's file from
// the template), and only then does the program end, as Exit does. Ended
// inside the box's loop, the end would free the indicator whose start is
// still on the stack.
TEST(StopSignalInABox, TheProgramEndsOnceTheBoxHasClosed) {
  tarvex::test::RunningProgram program;
  // Someone is there to answer: the box waits.
  program.AddEnvironment(std::string(kUnattendedVariable) + "=");
  const fs::path folder = fs::path(program.DataFolder()).parent_path().parent_path();
  fs::create_directories(folder);
  std::ofstream(folder / "Batch.xls") << "template";
  std::vector<CIndSettings> indicators(1);
  indicators[0].Name = "Scale 1";
  indicators[0].DDETopic = "SCALE1";
  indicators[0].PlugInName = "Not_There";
  indicators[0].OutputTarget = (folder / "Batch*").c_str();
  indicators[0].OutputFlags = 1;
  CDevProfile profile;
  std::string error;
  ASSERT_TRUE(program.Start(indicators, profile, &error)) << error;
  const std::string box = "[Tarvex] Error loading DLL [";
  ASSERT_TRUE(tarvex::test::WaitUntil(
      [&] { return program.process()->Errors().find(box) != std::string::npos; }, 20s))
      << program.process()->Errors();

  program.process()->Signal(SIGTERM);
  EXPECT_EQ(program.process()->Wait(30s), 0) << program.process()->Errors();
  EXPECT_NE(program.process()->Errors().find("Tarvex ends: SIGTERM received."), std::string::npos)
      << program.process()->Errors();
  const auto dated = tarvex::test::FilesStartingWith(folder, "Batch_");
  ASSERT_EQ(dated.size(), 1u);
  EXPECT_EQ(FileText(dated[0]), "template");
}

// The display goes away under the running program (its X server ends): the
// toolkit ends the process with status 1 right after, and the program's end
// runs before that, as Exit's does. An office started on a display ends with
// it too, often before its workbook could be saved: the log says which.
TEST_F(StopSignal, TheDisplayGoingAwayEndsAsExitDoes) {
  tarvex::test::Xvfb display;
  ASSERT_TRUE(display.ok());
  program_.AddEnvironment("QT_QPA_PLATFORM=xcb");
  program_.AddEnvironment("DISPLAY=" + display.display());
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(PlayTickets(41));
  ASSERT_NO_FATAL_FAILURE(PlayTickets(42));
  HANDLE office = Office();
  ASSERT_NE(office, nullptr);

  display.End();
  EXPECT_EQ(program_.process()->Wait(60s), 1) << program_.process()->Errors();
  EXPECT_NE(program_.process()->Errors().find("Tarvex ends: the display went away."),
            std::string::npos)
      << program_.process()->Errors();
  EXPECT_EQ(WaitForSingleObject(office, 10000), WAIT_OBJECT_0) << "the office outlived the program";
  CloseHandle(office);

  // The office on the display that went is dying while its workbook is saved:
  // the copy may fail, or be stored after the office has already dropped the
  // rows. Either way the log says what became of it.
  const std::string log = FileText(data_ + "log.txt");
  const auto kept = Kept();
  if (kept.empty()) {
    EXPECT_EQ(CountOf(log, "Indicator 1: Rows of the unnamed workbook could not be saved to "), 1u)
        << log;
  } else {
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(
        CountOf(log, "Indicator 1: Rows of the unnamed workbook saved to " + kept[0].string()), 1u)
        << log;
  }
  const std::string text = FileText(text_);
  EXPECT_EQ(CountOf(text, ",41,1200 kg\r\n") + CountOf(text, ",42,1200 kg\r\n"), 2u) << text;
  EXPECT_EQ(Rows(), "41|1200 kg\n42|1200 kg\n");
}

}  // namespace
