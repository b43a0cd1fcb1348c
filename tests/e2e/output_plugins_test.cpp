// Output plug-ins through the whole program: two indicators on pseudo-terminals
// opened by the application, their output plug-ins loaded from CapDLLs beside
// the program (the text plug-in, and test plug-ins that record their calls or
// lack exports), tickets and weights played on the ptys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/doclist.h"
#include "app/tessmark_app.h"
#include "app/tessmarkview.h"
#include "e2e/tcp_qt_loop.h"
#include "e2e/ticket_profile.h"
#include "indicator/capdll.h"
#include "indicator/tessmarkdoc.h"
#include "platform/core/clock.h"
#include "support/file_text.h"
#include "support/indicator_simulator.h"
#include "support/local_noon.h"
#include "support/message_box_recorder.h"
#include "support/postgres_server.h"
#include "support/program_fixture.h"
#include "support/pty_modem_lines.h"
#include "support/pty_pair.h"
#include "support/run_command.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/watch_data_folder.h"

namespace {

namespace fs = std::filesystem;
using tarvex::test::CountOf;
using tarvex::test::FileText;
using tarvex::test::LocalNoon;
using tarvex::test::MessageBoxRecorder;

using tarvex::test::Ticket;
using tarvex::test::TicketProfile;

// What the recording plug-in notes for the ticket's 20 fields.
std::string RecordedTicket(int instance, int number) {
  std::string line =
      "WritePrt " + std::to_string(instance) + " 20 [" + std::to_string(number) + "] [1200 kg]";
  for (int i = 2; i < 20; ++i) line += " []";
  return line + "\n";
}

struct Indicator {
  const char* plugin = "";
  std::string target;
  DWORD flags = 0;
  int timed_count = 0;
  int timed_unit = 1;
  BYTE weight_unit = UnitKilogram;  // the "On:" threshold's unit, that of the weights
};

class OutputApp : public tarvex::test::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    env_.Set("TARVEX_TEST_PLUGIN_LOG", (root_ / "calls.txt").string());
    for (const char* var : {"TARVEX_TEST_PLUGIN_INIT", "TARVEX_TEST_PLUGIN_PRT",
                            "TARVEX_TEST_PLUGIN_THROW", "TARVEX_TEST_PLUGIN_BOX"}) {
      env_.Unset(var);
    }
  }

  void TearDown() override {
    ProgramTest::TearDown();
    weights_.Stop();
    SetClockSource(nullptr);
  }

  // Starts the program with indicator 1 and 2 on the two ptys.
  void Start(const Indicator& first, const Indicator& second) {
    std::vector<CIndSettings> indicators(2);
    const Indicator* wanted[] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
      CIndSettings& ind = indicators[i];
      ind.Name.Format("Scale %d", i + 1);
      ind.DDETopic.Format("SCALE%d", i + 1);
      ind.Port = pty_[i].slave_path().c_str();
      ind.PlugInName = wanted[i]->plugin;
      ind.OutputTarget = wanted[i]->target.c_str();
      ind.OutputFlags = wanted[i]->flags;
      ind.TimedCount = wanted[i]->timed_count;
      ind.TimedUnit = wanted[i]->timed_unit;
      ind.Capture = capture_[i];
      ind.OnThreshold = CWtVal(100, wanted[i]->weight_unit);
      ind.Sample = 3;
    }
    CDevProfile profile;
    TicketProfile(profile);
    ASSERT_NO_FATAL_FAILURE(WriteFolder(profile, indicators));
    ASSERT_TRUE(app_.InitInstance());
    ASSERT_TRUE(Run([] { return FindDocByIndex(0) && FindDocByIndex(1); }, 5000));
  }

  std::string Calls() const { return FileText(root_ / "calls.txt"); }
  bool WaitForCalls(const std::string& part, size_t times = 1, int limit_ms = 10000) {
    return Run([&] { return CountOf(Calls(), part) >= times; }, limit_ms);
  }
  // Plays a ticket on indicator `index`'s line and waits until its log shows it.
  bool PlayTicket(int index, int number) {
    const std::string shown = "Ticket: " + std::to_string(number) + " ";
    const size_t before = CountOf(Log(index), shown);
    return pty_[index].Write(Ticket(number)) &&
           Run([&] { return CountOf(Log(index), shown) > before; });
  }

  tarvex::test::PtyPair pty_[2];
  // The output layout of each indicator.
  CCaptureSettings capture_[2];
  tarvex::test::ScopedModemLines lines_{MS_DSR_ON};
  tarvex::test::IndicatorSimulator weights_{pty_[0].master()};
};

TEST_F(OutputApp, TicketBecomesALineOfTheTextFile) {
  const fs::path out = root_ / "tickets.txt";
  ASSERT_NO_FATAL_FAILURE(Start({"Text", out.string(), 1}, {}));
  ASSERT_TRUE(PlayTicket(0, 17));
  ASSERT_TRUE(PlayTicket(0, 18));
  const std::string text = FileText(out);
  static const std::regex lines(R"('\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}',17,1200 kg\r\n)"
                                R"('\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}',18,1200 kg\r\n)");
  EXPECT_TRUE(std::regex_match(text, lines)) << text;
  EXPECT_TRUE(boxes_.calls().empty());
}

// A file under a plain file can never be made: the ticket's line goes to the
// error log and the indicator's window says once why output failed.
TEST_F(OutputApp, AnUnwritableTextFileIsSaidOnceInTheWindow) {
  std::ofstream(root_ / "plain") << "x";
  const std::string out = (root_ / "plain" / "tickets.txt").string();
  ASSERT_NO_FATAL_FAILURE(Start({"Text", out, 1}, {}));
  ASSERT_TRUE(PlayTicket(0, 17));
  ASSERT_TRUE(PlayTicket(0, 18));
  const std::string said = "Error - Text output failed: " + out + ": " + std::strerror(ENOTDIR) +
                           "; the lost lines are kept in [" + data_ + "Text_Err.txt]\r\n";
  EXPECT_EQ(CountOf(Log(0), said), 1u) << Log(0);
  const std::string lost = FileText(data_ + "Text_Err.txt");
  EXPECT_EQ(CountOf(lost, "',17,1200 kg\r\n"), 1u) << lost;
  EXPECT_EQ(CountOf(lost, "',18,1200 kg\r\n"), 1u) << lost;
  EXPECT_TRUE(boxes_.calls().empty());
}

TEST_F(OutputApp, TicketBecomesARowOfAPostgresTable) {
  tarvex::test::PostgresServer server;
  server.Psql(
      "CREATE TABLE WTRECORDS (DateTime TIMESTAMP, Ticket INTEGER, Gross TEXT, Site TEXT);");
  CCaptureSettings& layout = capture_[0];
  layout.PrintDateTimeColumn = "DateTime";
  for (auto& column : layout.ItemColumns) column.Empty();
  layout.ItemColumns[0] = "Ticket";
  layout.ItemColumns[1] = "Gross";
  layout.ItemColumns[2] = "Site=North";
  ASSERT_NO_FATAL_FAILURE(Start({"ADO", server.ConnectionString(), 1}, {}));
  ASSERT_TRUE(PlayTicket(0, 17));
  const char* query =
      "SELECT Ticket, Gross, Site, abs(extract(epoch FROM now()::timestamp - DateTime)) < 60 "
      "FROM WTRECORDS;";
  // The row is in once the ticket has been logged; the query only reads it.
  EXPECT_EQ(server.Psql(query), "17|1200 kg|North|t\n");
  EXPECT_TRUE(boxes_.calls().empty());
}

// The README's database example as written: its table, and the layout it tells
// the user to set (indicator 2). The default layout (indicator 1) names the
// spreadsheet columns E to Y, which the table does not have: the ticket goes to
// the error log with the reason.
TEST_F(OutputApp, TheReadmeDatabaseExampleStoresATicket) {
  const fs::path db = root_ / "scale.db";
  const auto created = tarvex::test::RunCommand(
      {"sqlite3", db.string()},
      "CREATE TABLE WTRECORDS (\n  DateTime TIMESTAMP,\n  Ticket   VARCHAR(20),\n"
      "  Gross    VARCHAR(20),\n  Site     VARCHAR(20)\n);\n");
  ASSERT_EQ(created.exit_code, 0) << created.output;
  CCaptureSettings& layout = capture_[1];
  layout.PrintDateTimeColumn = "DateTime";
  layout.ItemColumns[0] = "Ticket";
  layout.ItemColumns[1] = "Gross";
  layout.ItemColumns[2] = "Site=North";
  for (int i = 3; i < CCaptureSettings::kItemCount; ++i) layout.ItemColumns[i].Empty();
  const std::string target = "Driver=SQLite3;Database=" + db.string();
  ASSERT_NO_FATAL_FAILURE(Start({"ADO", target, 1}, {"ADO", target, 1}));
  ASSERT_TRUE(PlayTicket(0, 16));
  ASSERT_TRUE(PlayTicket(1, 17));
  const auto rows = tarvex::test::RunCommand(
      {"sqlite3", db.string(),
       "SELECT Ticket, Gross, Site, abs(strftime('%s', DateTime) - strftime('%s', 'now', "
       "'localtime')) < 60 FROM WTRECORDS;"});
  EXPECT_EQ(rows.output, "17|1200 kg|North|1\n");
  const std::string log = FileText(root_ / "Halvorik Scale Mfg/Tarvex_2_2/ADO_Err.txt");
  EXPECT_EQ(CountOf(log,
                    "Exception [INSERT INTO WTRECORDS (E,F,G,H,I,J,K,L,M,N,O,P,Q,R,S,T,U,V,"
                    "W,X,Y) VALUES('"),
            1u)
      << log;
  EXPECT_EQ(CountOf(log, "','16','1200 kg',NULL,"), 1u) << log;
  EXPECT_EQ(CountOf(log, "table WTRECORDS has no column named E"), 1u) << log;
  EXPECT_TRUE(boxes_.calls().empty());
}

TEST_F(OutputApp, StableAndTimedWeightsReachThePlugin) {
  ASSERT_NO_FATAL_FAILURE(Start({"TestRecorder", "weights", 6, 1, 1}, {}));
  weights_.Start({tarvex::test::WeightFrame({}, 1500)}, 100, 0);
  ASSERT_TRUE(WaitForCalls("WriteDbl 0 1500 0 0 0\n")) << Calls();
  ASSERT_TRUE(WaitForCalls("WriteTimeDbl 0 1500 0 0 0\n", 2)) << Calls();
  EXPECT_EQ(CountOf(Calls(), "WriteDbl"), 1u) << "one capture while the weight stays";
  const std::string log = Log(0);
  EXPECT_EQ(CountOf(log, "Stable Wt:     1500 Platform 1:        0 2:        0 3:        0\r\n"),
            1u)
      << log;
  EXPECT_GE(CountOf(log, "Timer Wt:     1500 Platform 1:        0 2:        0 3:        0\r\n"), 1u)
      << log;
}

// Kilograms from the scale, pounds out: the converted weight keeps its point in
// the log and at the plug-in whatever the desktop's locale (scripts/test runs
// this again under de_DE.UTF-8).
TEST_F(OutputApp, ConvertedWeightsKeepTheirDecimalPoint) {
  ASSERT_NO_FATAL_FAILURE(Start({"TestRecorder", "weights", 2, 0, 1, UnitPound}, {}));
  weights_.Start({tarvex::test::WeightFrame({}, 1500)}, 100, 0);
  ASSERT_TRUE(WaitForCalls("WriteDbl 0 3306.94 0 0 0\n")) << Calls();
  EXPECT_TRUE(Run([] {
    return Log(0).find("Stable Wt:  3306.94 Platform 1:        0 2:        0 3:        0\r\n") !=
           std::string::npos;
  })) << Log(0);
}

// Indicator 1 writes through indicator 2's binding ("*2"): one library, one
// instance number, unloaded after the last of the two lets it go.
TEST_F(OutputApp, TwoIndicatorsShareOneBinding) {
  ASSERT_NO_FATAL_FAILURE(Start({"", "*2", 1}, {"TestRecorder", "shared", 1}));
  CTessmarkDoc* sharer = FindDocByIndex(0);
  CTessmarkDoc* owner = FindDocByIndex(1);
  ASSERT_TRUE(Run([&] { return sharer->CapDll != nullptr; })) << "after the attach timer";
  EXPECT_EQ(sharer->CapDll, owner->CapDll);
  EXPECT_EQ(owner->CapDll->RefCount, 2);

  ASSERT_TRUE(PlayTicket(0, 1));
  ASSERT_TRUE(PlayTicket(1, 2));
  EXPECT_EQ(Calls(), "load\nInit 1 [shared] visible 1 rows 5 5 5\n" + RecordedTicket(1, 1) +
                         RecordedTicket(1, 2));

  owner->OnCloseDocument();
  EXPECT_EQ(Calls().find("DeInit"), std::string::npos);
  ASSERT_TRUE(PlayTicket(0, 3));
  sharer->OnCloseDocument();
  EXPECT_EQ(Calls(), "load\nInit 1 [shared] visible 1 rows 5 5 5\n" + RecordedTicket(1, 1) +
                         RecordedTicket(1, 2) + RecordedTicket(1, 3) + "DeInit 1\nunload\n");
}

TEST_F(OutputApp, MissingLibraryAndMissingExports) {
  ASSERT_NO_FATAL_FAILURE(Start({"No Such", "t", 7, 1, 1}, {"TestPartial", "t", 7, 1, 1}));
  // Output starts once the documents are open.
  ASSERT_TRUE(Run([&] { return !boxes_.calls().empty(); }));
  ASSERT_EQ(boxes_.calls().size(), 1u);
  EXPECT_EQ(boxes_.calls()[0].text.str().rfind(std::string("Error loading DLL [") +
                                                   TARVEX_TEST_PROGRAM_DIR +
                                                   "CapDLLs/Tarvex_No_Such.so]\r\n",
                                               0),
            0u)
      << boxes_.calls()[0].text.str();
  // Both still take tickets; a missing WritePrt is a write that went well.
  ASSERT_TRUE(PlayTicket(0, 5));
  ASSERT_TRUE(PlayTicket(1, 6));
  Run([] { return false; }, 200);
  EXPECT_EQ(FileText(data_ + "log.txt").find("error in WritePrt"), std::string::npos);
  EXPECT_NE(FindDocByIndex(0), nullptr);
  EXPECT_NE(FindDocByIndex(1), nullptr);
  // The bindings stand without library or exports: timed weights still log.
  EXPECT_TRUE(Run([] { return Log(0).find("Timer Wt") != std::string::npos; })) << Log(0);
  EXPECT_TRUE(Run([] { return Log(1).find("Timer Wt") != std::string::npos; })) << Log(1);
}

// The clock is moved past midnight: the day check releases the binding and
// starts output again on the new day's file, copied from the template.
TEST_F(OutputApp, DatedTargetAcrossADayChange) {
  std::time_t now = LocalNoon(2017, 3, 5);
  SetClockSource([&now] { return now; });
  std::ofstream(root_ / "Batch.xls", std::ios::binary) << "head\r\n";
  ASSERT_NO_FATAL_FAILURE(Start({"Text", root_.folder() + "Batch*", 1}, {}));
  const fs::path day1 = root_ / "Batch_2017_03_05.xls";
  const fs::path day2 = root_ / "Batch_2017_03_06.xls";
  ASSERT_TRUE(PlayTicket(0, 1));
  EXPECT_EQ(CountOf(FileText(day1), ",1,1200 kg\r\n"), 1u) << FileText(day1);
  EXPECT_EQ(FileText(day1).rfind("head\r\n", 0), 0u);

  now = LocalNoon(2017, 3, 6);
  ASSERT_TRUE(Run([&] { return fs::exists(day2); })) << "the day check restarts output";
  ASSERT_TRUE(Run([&] {
    CTessmarkDoc* doc = FindDocByIndex(0);
    return doc && doc->CapDll && doc->OutputFile == day2.c_str();
  }));
  ASSERT_TRUE(PlayTicket(0, 2));
  EXPECT_EQ(FileText(day2).rfind("head\r\n", 0), 0u);
  EXPECT_EQ(CountOf(FileText(day2), ",2,1200 kg\r\n"), 1u) << FileText(day2);
  EXPECT_EQ(CountOf(FileText(day1), "1200 kg"), 1u);
}

TEST_F(OutputApp, InitAnsweringOneStopsOutput) {
  env_.Set("TARVEX_TEST_PLUGIN_INIT", "1");
  ASSERT_NO_FATAL_FAILURE(Start({"TestRecorder", "t", 7, 1, 1}, {}));
  ASSERT_TRUE(PlayTicket(0, 1));
  weights_.Start({tarvex::test::WeightFrame({}, 1500)}, 100, 10);
  weights_.Wait();
  Run([] { return false; }, 200);
  EXPECT_EQ(FindDocByIndex(0)->CapDll, nullptr);
  EXPECT_EQ(Calls(), "load\nInit 0 [t] visible 1 rows 5 5 5\nunload\n");
  EXPECT_EQ(Log(0).find("Timer Wt"), std::string::npos);
  EXPECT_EQ(Log(0).find("Stable Wt"), std::string::npos);
}

// The plug-in's invalid-argument exception leaves its export: the user sees it
// in a box and the program takes the next ticket.
TEST_F(OutputApp, ExceptionFromAPluginIsReported) {
  ASSERT_NO_FATAL_FAILURE(Start({"TestRecorder", "t", 1}, {}));
  env_.Set("TARVEX_TEST_PLUGIN_THROW", "1");
  ASSERT_TRUE(PlayTicket(0, 1));
  ASSERT_TRUE(Run([&] { return boxes_.calls().size() == 1; }));
  EXPECT_EQ(boxes_.calls()[0].text.str(), "An invalid argument was encountered.");
  env_.Unset("TARVEX_TEST_PLUGIN_THROW");
  ASSERT_TRUE(PlayTicket(0, 2));
  EXPECT_TRUE(WaitForCalls(RecordedTicket(0, 2))) << Calls();
  EXPECT_EQ(FindDocByIndex(0)->CaptureIdle.load(), 1);
}

// A plug-in that fails a print capture has its binding released, and every
// indicator is closed and opened again, loading the plug-in anew.
TEST_F(OutputApp, FailedWriteRestartsTheIndicators) {
  env_.Set("TARVEX_TEST_PLUGIN_PRT", "-1");
  ASSERT_NO_FATAL_FAILURE(Start({"TestRecorder", "t", 1}, {}));
  ASSERT_TRUE(pty_[0].Write(Ticket(1)));
  ASSERT_TRUE(WaitForCalls("DeInit 0\nunload\n")) << Calls();
  env_.Unset("TARVEX_TEST_PLUGIN_PRT");
  ASSERT_TRUE(WaitForCalls("Init 0", 2, 8000)) << Calls();
  EXPECT_NE(FileText(data_ + "log.txt")
                .find("There was an error in WritePrt.  Shutting down excel communication."),
            std::string::npos);
}

// The plug-in cannot find its workbook: it says so in a box and refuses the
// ticket, and the box's loop takes the next tickets meanwhile. They wait for
// the plug-in's call to return and then reach it in order (each refused too);
// the library leaves only after the last call, and the indicators restart once.
TEST_F(OutputApp, TicketsDuringAPluginBoxWaitAndTheLibraryStays) {
  env_.Set("TARVEX_TEST_PLUGIN_PRT", "-1");
  env_.Set("TARVEX_TEST_PLUGIN_BOX", "The workbook could not be found.");
  ASSERT_NO_FATAL_FAILURE(Start({"TestRecorder", "t", 1}, {}));
  int boxes = 0;
  bool restarted_in_box = false;
  auto previous = SetMessageBoxHook([&](const MessageBoxCall&) {
    if (++boxes > 1) return IDOK;
    // The user leaves the first box open while two more tickets come in.
    EXPECT_TRUE(PlayTicket(0, 2));
    EXPECT_TRUE(PlayTicket(0, 3));
    Run([] { return false; }, 100);
    restarted_in_box = FindDocByIndex(0) == nullptr;
    return IDOK;
  });
  ASSERT_TRUE(pty_[0].Write(Ticket(1)));
  const bool unloaded = WaitForCalls("unload\n");
  SetMessageBoxHook(std::move(previous));
  ASSERT_TRUE(unloaded) << Calls();
  EXPECT_FALSE(restarted_in_box);
  EXPECT_EQ(Calls(), "load\nInit 0 [t] visible 1 rows 5 5 5\n" + RecordedTicket(0, 1) +
                         "box closed\n" + RecordedTicket(0, 2) + "box closed\n" +
                         RecordedTicket(0, 3) + "box closed\nDeInit 0\nunload\n");
  env_.Unset("TARVEX_TEST_PLUGIN_PRT");
  env_.Unset("TARVEX_TEST_PLUGIN_BOX");
  ASSERT_TRUE(WaitForCalls("Init 0", 2, 8000)) << Calls();
  Run([] { return false; }, 200);
  EXPECT_EQ(CountOf(Calls(), "Init 0"), 2u) << "one restart " << Calls();
  EXPECT_EQ(CountOf(FileText(data_ + "log.txt"),
                    "There was an error in WritePrt.  Shutting down excel communication."),
            1u);
  EXPECT_EQ(CountOf(FileText(data_ + "log.txt"), "Closing indicators..."), 1u);
}

}  // namespace
