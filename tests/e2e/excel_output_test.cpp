// The Excel plug-in through the whole program: a ticket played on a pty
// indicator lands in the next row of a real workbook, written by a real office,
// read back without the office.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/doclist.h"
#include "app/tessmark_app.h"
#include "app/tessmarkview.h"
#include "e2e/tcp_qt_loop.h"
#include "e2e/ticket_profile.h"
#include "excel/office_user.h"
#include "indicator/capdll.h"
#include "indicator/printparser_restart.h"
#include "indicator/tessmarkdoc.h"
#include "support/end_program.h"
#include "support/file_text.h"
#include "support/message_box_recorder.h"
#include "support/pty_modem_lines.h"
#include "support/pty_pair.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/watch_data_folder.h"
#include "support/workbook_reader.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using tarvex::test::MessageBoxRecorder;

using tarvex::test::Ticket;
using tarvex::test::TicketProfile;

class ExcelApp : public testing::Test {
 protected:
  void SetUp() override {
    tarvex::test::E2eWindowSystem();
    for (const char* var : {"TARVEX_COMMON_APPDATA", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME"}) {
      env_.Set(var, root_.path().string());
    }
    env_.Unset("DISPLAY");
    data_ = root_.folder() + "Halvorik Scale Mfg/Tarvex_2_30/";
  }
  void TearDown() override { tarvex::test::EndProgram(app_); }

  // `timed_ms`: also a timed weight every so many milliseconds; `options`: the
  // plug-in's (1: hidden).
  void Start(const std::string& target, int timed_ms = 0, int options = 1) {
    std::vector<CIndSettings> indicators(1);
    CIndSettings& ind = indicators[0];
    ind.Name = "Scale 1";
    ind.DDETopic = "SCALE1";
    ind.Port = pty_.slave_path().c_str();
    ind.PlugInName = "Excel2002";
    ind.OutputTarget = target.c_str();
    ind.OutputFlags = timed_ms ? 1 | 4 : 1;
    ind.TimedCount = timed_ms;
    ind.TimedUnit = 0;  // milliseconds
    ind.PlugInOptions = options;
    CDevProfile profile;
    TicketProfile(profile);
    ASSERT_TRUE(tarvex::test::WriteDataFolder(data_, profile, indicators));
    std::ofstream(data_ + "log.txt");
    ASSERT_TRUE(app_.InitInstance());
    ASSERT_TRUE(tarvex::test::RunQtUntil(
        [] { return FindDocByIndex(0) && FindDocByIndex(0)->CapDll; }, 20000));
  }

  static std::string Log() {
    CTessmarkDoc* doc = FindDocByIndex(0);
    auto* view = doc ? static_cast<CTessmarkView*>(doc->GetFirstView()) : nullptr;
    return view ? view->LogCtrl.GetText() : "";
  }
  bool PlayTicket(int number) {
    const std::string shown = "Ticket: " + std::to_string(number) + " ";
    return pty_.Write(Ticket(number)) &&
           tarvex::test::RunQtUntil([&] { return Log().find(shown) != std::string::npos; }, 10000);
  }

  // The copies of unnamed workbooks of the first indicator in the data folder.
  std::vector<fs::path> Kept() const {
    return tarvex::test::FilesStartingWith(data_, "Indicator 1 unnamed workbook ");
  }
  std::string ProgramLog() const { return tarvex::test::FileText(data_ + "log.txt"); }

  tarvex::test::TempDir root_;
  tarvex::test::ScopedEnv env_;
  std::string data_;
  tarvex::test::PtyPair pty_;
  tarvex::test::ScopedModemLines lines_{MS_DSR_ON};
  MessageBoxRecorder boxes_;
  CTessmarkApp app_;
};

TEST_F(ExcelApp, TicketsLandInTheNextRowsAlsoAfterTheOfficeWasKilled) {
  const fs::path book = root_ / "Scale.xlsx";
  tarvex::test::CopyBlankWorkbook("xlsx", book);
  ASSERT_NO_FATAL_FAILURE(Start(book.string()));
  ASSERT_TRUE(PlayTicket(41));
  ASSERT_TRUE(tarvex::test::KillOffice(tarvex::test::NewestOfficePid()));
  ASSERT_TRUE(PlayTicket(42));

  auto cells = tarvex::test::ReadSheet(book);
  EXPECT_EQ(cells["F6"].Number(), 41);
  EXPECT_EQ(cells["G6"].value, "1200 kg");
  EXPECT_EQ(cells["E6"].kind, 'd');
  EXPECT_NE(cells["E6"].ShownFormat().find("mm/dd/yy"), std::string::npos) << cells["E6"].format;
  EXPECT_EQ(cells["F7"].Number(), 42);
  EXPECT_EQ(cells["E7"].kind, 'd');
  EXPECT_EQ(cells.count("F8"), 0u);
  EXPECT_TRUE(boxes_.calls().empty());

  // Closing the program ends its office.
  MessageBoxRecorder yes(IDYES);
  app_.m_pMainWnd->SendMessage(WM_CLOSE);
  EXPECT_TRUE(tarvex::test::RunQtUntil([] { return tarvex::test::RunningOffices() == 0; }, 15000));
}

// A target workbook that does not exist, with tickets coming on: one box at
// the output start names the cause; the tickets neither fail nor restart the
// output (each restart would show the box again), and each is kept with its
// values in the error log, which names the cause rather than a closed window.
TEST_F(ExcelApp, MissingWorkbookIsOneBoxAndItsTicketsAreKept) {
  const fs::path book = root_ / "No such folder" / "Scale.xlsx";
  ASSERT_NO_FATAL_FAILURE(Start(book.string()));
  CCapDll* binding = FindDocByIndex(0)->CapDll;
  for (int ticket : {41, 42, 43}) ASSERT_TRUE(PlayTicket(ticket));
  EXPECT_EQ(FindDocByIndex(0)->CapDll, binding) << "the output did not restart";
  ASSERT_EQ(boxes_.calls().size(), 1u);
  const std::string cause = boxes_.calls()[0].text.str();
  EXPECT_NE(cause.find("could not be found"), std::string::npos) << cause;
  EXPECT_EQ(ProgramLog().find("error in WritePrt"), std::string::npos) << ProgramLog();

  const std::string log = tarvex::test::FileText(data_ + "Excel2002_Err.txt");
  EXPECT_EQ(log.rfind(cause + "\r\r\n", 0), 0u) << log;
  EXPECT_EQ(log.find("Closed"), std::string::npos) << log;
  for (int ticket : {41, 42, 43}) {
    EXPECT_EQ(tarvex::test::CountOf(log, " not written [F \"" + std::to_string(ticket) +
                                             "\", G \"1200 kg\"]: " + cause + "\r\r\n"),
              1u)
        << log;
  }
  EXPECT_EQ(tarvex::test::CountOf(log, "\r\r\n"), 4u) << log;
}

// A hidden office killed between two timed weights: the next weight starts it
// again and every weight lands in the next row; no box stops the output.
TEST_F(ExcelApp, TimedWeightsGoOnAfterTheOfficeWasKilled) {
  const fs::path book = root_ / "Timed.xlsx";
  tarvex::test::CopyBlankWorkbook("xlsx", book);
  ASSERT_NO_FATAL_FAILURE(Start(book.string(), 200));
  auto weights = [] { return tarvex::test::CountOf(Log(), "Timer Wt:"); };
  ASSERT_TRUE(tarvex::test::RunQtUntil([&] { return weights() >= 2; }, 10000));
  ASSERT_TRUE(tarvex::test::KillOffice(tarvex::test::NewestOfficePid()));
  const size_t at_kill = weights();
  ASSERT_TRUE(tarvex::test::RunQtUntil([&] { return weights() >= at_kill + 3; }, 15000));
  EXPECT_TRUE(boxes_.calls().empty()) << boxes_.calls()[0].text;
  const size_t written = weights();
  auto cells = tarvex::test::ReadSheet(book);
  for (size_t row = 6; row < 6 + written; ++row) {
    EXPECT_EQ(cells.count("C" + std::to_string(row)), 1u) << "row " << row;
    EXPECT_EQ(cells["D" + std::to_string(row)].kind, 'd') << "row " << row;
  }
}

// The indicators restart while the output goes to an unnamed workbook in a
// hidden office: its rows are kept in the data folder, and the program's log
// says where (the indicator's window is closing at that moment).
TEST_F(ExcelApp, UnnamedWorkbookIsKeptWhenTheIndicatorsRestart) {
  ASSERT_NO_FATAL_FAILURE(Start(""));
  ASSERT_TRUE(PlayTicket(41));
  ASSERT_TRUE(PostIndicatorRestart(app_.m_pMainWnd));
  ASSERT_TRUE(tarvex::test::RunQtUntil(
      [&] { return !Kept().empty() && FindDocByIndex(0) && FindDocByIndex(0)->CapDll; }, 20000));
  const fs::path copy = Kept()[0];
  EXPECT_EQ(tarvex::test::ReadSheet(copy)["F6"].Number(), 41);
  const std::string text = ProgramLog();
  EXPECT_NE(text.find("Indicator 1: Rows of the unnamed workbook saved to " + copy.string()),
            std::string::npos)
      << text;
  ASSERT_TRUE(PlayTicket(42));
  EXPECT_TRUE(boxes_.calls().empty());
}

// The program ends while its indicator writes to an unnamed workbook, hidden or
// shown on a display: the rows are saved to the data folder before the office
// ends, the program's log says where, and no office outlives the program.
class ExcelAppEnd : public ExcelApp, public testing::WithParamInterface<bool> {};

TEST_P(ExcelAppEnd, UnnamedWorkbookIsKeptWhenTheProgramEnds) {
  const bool shown = GetParam();
  std::unique_ptr<tarvex::test::Xvfb> x;
  if (shown) {
    x = std::make_unique<tarvex::test::Xvfb>();
    ASSERT_TRUE(x->ok());
    env_.Set("DISPLAY", x->display());
  }
  ASSERT_NO_FATAL_FAILURE(Start("", 0, shown ? 0 : 1));
  ASSERT_TRUE(PlayTicket(41));
  ASSERT_TRUE(PlayTicket(42));
  tarvex::test::EndProgram(app_);

  ASSERT_EQ(Kept().size(), 1u);
  const fs::path copy = Kept()[0];
  auto cells = tarvex::test::ReadSheet(copy);
  EXPECT_EQ(cells["F6"].Number(), 41);
  EXPECT_EQ(cells["F7"].Number(), 42);
  const std::string text = ProgramLog();
  EXPECT_NE(text.find("Indicator 1: Rows of the unnamed workbook saved to " + copy.string()),
            std::string::npos)
      << text;
  EXPECT_TRUE(tarvex::test::RunQtUntil([] { return tarvex::test::RunningOffices() == 0; }, 15000));
  EXPECT_TRUE(boxes_.calls().empty());
}

INSTANTIATE_TEST_SUITE_P(Excel2002, ExcelAppEnd, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Shown" : "Hidden"; });

}  // namespace
