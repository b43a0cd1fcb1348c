// Serial indicators through the whole application on its Qt window system: a
// data folder with a pty indicator, one whose port cannot be opened (missing,
// in use, no terminal) and a watched-folder indicator, opened by command 11000.
// Frames and tickets played on the pty travel the reader thread, the posted
// hand-over, the parsers, the DDE items, the log window, both log files and
// the response written back.
#include <gtest/gtest.h>
#include <termios.h>

#include <QMainWindow>
#include <QMdiArea>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/doclist.h"
#include "app/logfiles.h"
#include "app/mainfrm.h"
#include "app/tessmark_app.h"
#include "app/tessmarkview.h"
#include "dde/ddeitem.h"
#include "e2e/tcp_qt_loop.h"
#include "indicator/comm.h"
#include "indicator/tessmarkdoc.h"
#include "platform/window/frame.h"
#include "support/advise_recorder.h"
#include "support/file_text.h"
#include "support/indicator_simulator.h"
#include "support/message_box_recorder.h"
#include "support/program_fixture.h"
#include "support/pty_modem_lines.h"
#include "support/pty_pair.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/watch_data_folder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using tarvex::test::IndicatorSimulator;
using tarvex::test::MessageBoxRecorder;
using tarvex::test::WeightFrame;

constexpr int kPtyIndex = 0;
constexpr int kFailingIndex = 1;
constexpr int kWatchIndex = 2;
constexpr char kAck = '\x06';
constexpr char kNak = '\x15';

// The ids of this process's threads.
std::set<std::string> Threads() {
  std::set<std::string> ids;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    ids.insert(task.path().filename().string());
  }
  return ids;
}

// Whether another opener could take the port now: it is held exclusively while open.
bool PortFree(const std::string& path) {
  CComm probe(path.c_str());
  return probe.IsOpen() && probe.LastError == 0;
}

long Ms(Clock::duration d) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

using tarvex::test::FileText;

// The profile of the pty indicator: the built-in weight frames; tickets between
// STX and ETX, lines ending CR LF, "TICKET n" and "GROSS w", and the two hex
// digits of the check just before the ETX; ACK and NAK as the answers.
void TicketProfile(CDevProfile& profile) {
  struct Item {
    const char* name;
    SHORT flag;
    SHORT pos;
    SHORT len;
    const char* tag;
  };
  const Item items[] = {
      {"Ticket", 101, 8, 0, ""},  // first line, after the STX and "TICKET "
      {"Gross", 102, 6, 0, ""},   // second line, after "GROSS "
      {"CHK", 0, 0, 2, "%03"},    // the two bytes before the ETX
  };
  for (size_t i = 0; i < std::size(items); ++i) {
    profile.Items[i].Name = items[i].name;
    profile.Items[i].Flag = items[i].flag;
    profile.Items[i].Pos = items[i].pos;
    profile.Items[i].Len = items[i].len;
    profile.Items[i].Tag = items[i].tag;
  }
  profile.PrintStart = "%02";
  profile.PrintEnd = "%03";
  profile.PrintTimeout = 2000;  // ms, before the tests' time scale
  profile.Delimiters = "%0D%0A";
  profile.GoodResponse = "%06";
  profile.BadResponse = "%15";
}

// A ticket: STX, this body, the two hex digits of its check, ETX.
constexpr char kTicketBody[] = "TICKET 17\r\nGROSS 1200 kg\r\n";
constexpr char kTicketValues[] = "Ticket: 17 Gross: 1200 kg ";

// The check byte of a capture: its second byte through its fifth-last.
unsigned CheckOf(const std::string& capture) {
  unsigned check = 0;
  for (size_t i = 1; i + 4 < capture.size(); ++i) check ^= static_cast<unsigned char>(capture[i]);
  return check;
}

std::string Hex(unsigned check) {
  char digits[3];
  std::snprintf(digits, sizeof digits, "%02X", check & 0xFF);
  return digits;
}

std::string Ticket(unsigned check) {
  return std::string("\x02") + kTicketBody + Hex(check) + "\x03";
}

// The check digits and the ETX stay out of the check.
unsigned TicketCheck() {
  return CheckOf(Ticket(0));
}

// The values of a ticket as every log shows them.
std::string TicketValues(unsigned check) {
  return std::string(kTicketValues) + "CHK: " + Hex(check) + " ";
}

class SerialApp : public tarvex::test::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    missing_ = root_.folder() + "ttyUSB9";
    drop_ = root_.folder() + "drop/";
    fs::create_directories(drop_);
  }

  // Writes the data folder, indicator 1 on `failing_port`.
  void WriteFolder(const std::string& failing_port) {
    std::vector<CIndSettings> indicators(3);
    const char* ports[] = {pty_.slave_path().c_str(), failing_port.c_str(), "File"};
    for (int i = 0; i < 3; ++i) {
      indicators[i].Name.Format("Scale %d", i + 1);
      indicators[i].DDETopic.Format("SCALE%d", i + 1);
      indicators[i].Port = ports[i];
    }
    indicators[kPtyIndex].Baud = 19200;
    indicators[kPtyIndex].Parity = 2;
    indicators[kPtyIndex].DataBits = 7;
    indicators[kPtyIndex].StopBits = 20;
    indicators[kWatchIndex].WatchFile = (drop_ + "*.DAT").c_str();
    CDevProfile profile;
    TicketProfile(profile);
    ASSERT_NO_FATAL_FAILURE(ProgramTest::WriteFolder(profile, indicators));
  }

  // The user ends the program, while the indicator may still be streaming.
  void TearDown() override {
    ProgramTest::TearDown();
    sim_.Stop();
  }

  // Starts the application and runs its loop until the posted opening of the
  // indicators and the DDE service are done; indicator 1 does not open.
  void Start(const std::string& failing_port = "") {
    ASSERT_NO_FATAL_FAILURE(WriteFolder(failing_port.empty() ? missing_ : failing_port));
    ASSERT_TRUE(app_.InitInstance());
    ASSERT_TRUE(Run([] { return DdeServiceHsz != nullptr; }, 5000));
    ASSERT_EQ(Documents(), 2u);
  }
  size_t Documents() const { return app_.GetFirstDocTemplate()->GetDocuments().size(); }
  static CTessmarkView* View(CTessmarkDoc* doc) {
    return doc ? static_cast<CTessmarkView*>(doc->GetFirstView()) : nullptr;
  }
  // The caption of the document's indicator window.
  static std::string Caption(CTessmarkDoc* doc) {
    CString text;
    View(doc)->GetParentFrame()->GetWindowText(text);
    return text.str();
  }
  // A DDE client's transaction in plain text on an item of a topic.
  static HDDEDATA Transact(UINT type, const char* topic, const char* item) {
    HSZ t = DdeCreateStringHandleA(DdeInst, topic, CP_WINANSI);
    HSZ i = DdeCreateStringHandleA(DdeInst, item, CP_WINANSI);
    HDDEDATA data = DdeCallback(type, CF_TEXT, nullptr, t, i, nullptr, 0, 0);
    DdeFreeStringHandle(DdeInst, t);
    DdeFreeStringHandle(DdeInst, i);
    return data;
  }
  // An item's value as a DDE client requests it.
  static std::string Request(const char* topic, const char* item) {
    HDDEDATA data = Transact(XTYP_REQUEST, topic, item);
    std::string text;
    if (data) {
      text.resize(DdeGetData(data, nullptr, 0, 0));
      DdeGetData(data, reinterpret_cast<BYTE*>(text.data()), static_cast<DWORD>(text.size()), 0);
      DdeFreeDataHandle(data);
      if (!text.empty() && text.back() == '\0') text.pop_back();
    }
    return text;
  }
  QMdiArea* Area() const {
    auto* main =
        qobject_cast<QMainWindow*>(tarvex::test::E2eWindowSystem()->WidgetOf(app_.m_pMainWnd));
    return main ? main->findChild<QMdiArea*>() : nullptr;
  }
  std::string DailyLog() const {
    return FileText(
        (DailyLogFolder() + LocalTimeText("Tarvex%Y-%m-%d.txt", std::time(nullptr))).c_str());
  }

  std::string missing_, drop_;
  tarvex::test::PtyPair pty_;
  // A pty has no modem lines: every port opened meanwhile takes them from here.
  tarvex::test::ScopedModemLines lines_{MS_DSR_ON};
  IndicatorSimulator sim_{pty_.master()};
};

enum class PortKind { Missing, TakenByIndicator0, NotATerminal };

struct FailingPortCase {
  const char* name;
  PortKind kind;
  int error;  // the system's message for it ends the box, in the user's language
};

// Cases show by name in test listings.
void PrintTo(const FailingPortCase& c, std::ostream* os) {
  *os << c.name;
}

class SerialAppOpening : public SerialApp, public testing::WithParamInterface<FailingPortCase> {
 protected:
  std::string Port(PortKind kind) {
    switch (kind) {
      case PortKind::TakenByIndicator0:
        return pty_.slave_path();
      case PortKind::NotATerminal:
        std::ofstream(root_.folder() + "notatty");
        return root_.folder() + "notatty";
      default:
        return missing_;
    }
  }
};

TEST_P(SerialAppOpening, ReportsTheFailingPortOnceAndOpensTheOthers) {
  const std::string port = Port(GetParam().kind);
  ASSERT_NO_FATAL_FAILURE(Start(port));
  ASSERT_EQ(boxes_.calls().size(), 1u);
  EXPECT_EQ(boxes_.calls()[0].text.str(), "Communications error starting port: " + port + "\r\n" +
                                              std::strerror(GetParam().error));
  EXPECT_EQ(boxes_.calls()[0].Icon(), MB_ICONEXCLAMATION);

  CTessmarkDoc* serial = FindDocByIndex(kPtyIndex);
  CTessmarkDoc* watch = FindDocByIndex(kWatchIndex);
  ASSERT_NE(serial, nullptr);
  ASSERT_NE(watch, nullptr);
  EXPECT_EQ(FindDocByIndex(kFailingIndex), nullptr);
  ASSERT_NE(Area(), nullptr);
  EXPECT_EQ(Area()->subWindowList().size(), 2) << "no window for the missing port";
  EXPECT_EQ(Caption(watch), "Scale 3  Watch File: " + drop_ + "*.DAT");

  // The pty indicator streams.
  sim_.Start({WeightFrame({}, 1500)}, 200, 0);
  EXPECT_TRUE(Run([] { return Request("SCALE1", "WT") == "1500"; })) << Request("SCALE1", "WT");

  // The watched folder takes a dropped ticket; its lines join the same daily log.
  const std::string ticket = Ticket(TicketCheck());
  tarvex::test::WriteBytes(drop_ + "t.DAT",
                           std::vector<unsigned char>(ticket.begin(), ticket.end()));
  // A file that came before the watch was set up waits for the next change in
  // the folder: knock until it is taken.
  bool taken = false;
  for (int knock = 0; knock < 30 && !taken; ++knock) {
    std::ofstream(drop_ + "knock.txt") << knock;
    taken = Run([&] { return !fs::exists(drop_ + "t.DAT"); }, 100);
  }
  ASSERT_TRUE(taken) << "the file is taken";
  const std::string values = TicketValues(TicketCheck());
  EXPECT_TRUE(Run([&] { return View(watch)->LogCtrl.GetText().find(values) != std::string::npos; }))
      << View(watch)->LogCtrl.GetText();
  EXPECT_NE(DailyLog().find(values + "\r\r\n"), std::string::npos) << DailyLog();
}

INSTANTIATE_TEST_SUITE_P(
    E2e, SerialAppOpening,
    testing::Values(FailingPortCase{"Missing", PortKind::Missing, ENOENT},
                    FailingPortCase{"InUse", PortKind::TakenByIndicator0, EBUSY},
                    FailingPortCase{"NotATerminal", PortKind::NotATerminal, ENOTTY}),
    [](const auto& info) { return std::string(info.param.name); });

struct FrameCase {
  const char* name;
  double weight;
  char unit;
  const char* wt;     // the "WT" item's text
  const char* units;  // the "UNITS" item's text
  const char* line;   // the display line the view draws, item "STR"
};

void PrintTo(const FrameCase& c, std::ostream* os) {
  *os << c.name;
}

class SerialAppFrames : public SerialApp, public testing::WithParamInterface<FrameCase> {};

TEST_P(SerialAppFrames, ReachTheItemsAndTheDisplayLine) {
  const FrameCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start());
  CTessmarkDoc* doc = FindDocByIndex(kPtyIndex);
  ASSERT_NE(doc, nullptr);
  // A client's hot link on the weight.
  tarvex::test::AdviseRecorder sink;
  DdeSetAdviseSink(DdeInst, &sink);
  EXPECT_NE(Transact(XTYP_ADVSTART, "SCALE1", "WT"), nullptr);
  auto weight_advises = [&] { return std::count(sink.advised.begin(), sink.advised.end(), "WT"); };
  ASSERT_TRUE(Run([&] { return weight_advises() == 1; })) << "the first value";

  sim_.Start({WeightFrame({}, c.weight, c.unit)}, 200, 0);
  ASSERT_TRUE(Run([&] { return Request("SCALE1", "WT") == c.wt; })) << Request("SCALE1", "WT");
  EXPECT_TRUE(Run([&] { return weight_advises() >= 2; })) << "the changed value";
  EXPECT_EQ(Request("SCALE1", "UNITS"), c.units);
  EXPECT_STREQ(doc->DisplayLine, c.line);
  EXPECT_EQ(Request("SCALE1", "STR"), c.line);
  DdeSetAdviseSink(DdeInst, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    E2e, SerialAppFrames,
    testing::Values(FrameCase{"Kilograms", 1200, 'k', "1200", "2", "  1200  KG G        "},
                    FrameCase{"Pounds", 24500, 'l', "24500", "1", " 24500  LB G        "},
                    FrameCase{"Negative", -350, 'k', "-350", "2", "  -350  KG G        "}),
    [](const auto& info) { return std::string(info.param.name); });

struct TicketCase {
  const char* name;
  std::string capture;  // as written on the pty
  std::string values;   // the values line of every log
  unsigned received;    // the check the capture carries
};

void PrintTo(const TicketCase& c, std::ostream* os) {
  *os << c.name;
}

class SerialAppTickets : public SerialApp, public testing::WithParamInterface<TicketCase> {};

TEST_P(SerialAppTickets, AreLoggedEverywhereAndAnswered) {
  const TicketCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start());
  CTessmarkView* view = View(FindDocByIndex(kPtyIndex));
  ASSERT_NE(view, nullptr);
  const unsigned computed = CheckOf(c.capture);
  const bool good = computed == c.received;
  char check_line[64];
  std::snprintf(check_line, sizeof check_line, "] [%02X] Received [%02X]", computed, c.received);

  ASSERT_TRUE(pty_.Write(c.capture));
  ASSERT_TRUE(Run([&] { return view->LogCtrl.GetText().find(check_line) != std::string::npos; }))
      << view->LogCtrl.GetText();
  // The answer is written while the ticket is parsed, before the check line shows.
  EXPECT_EQ(pty_.Read(1, std::chrono::milliseconds(1000)), std::string(1, good ? kAck : kNak));
  EXPECT_NE(view->LogCtrl.GetText().find(c.values), std::string::npos) << view->LogCtrl.GetText();

  // The window's lines end CR LF; the text-mode daily file stores CR CR LF.
  const std::string daily = DailyLog();
  EXPECT_NE(daily.find(c.values + "\r\r\n"), std::string::npos) << daily;
  EXPECT_NE(daily.find(check_line), std::string::npos) << daily;

  const std::string log = FileText(data_ + "log.txt");
  for (const std::string& line : {c.values, std::string("Info displayed in Tarvex scale window."),
                                  std::string(good ? "Serial sending PrtCapResponseGood"
                                                   : "Serial sending PrintCapResponseBad.")}) {
    EXPECT_NE(log.find(" " + line + "\r\n"), std::string::npos) << line << "\n" << log;
  }
  // Nothing more goes out than the one answer: each capture is parsed once.
  EXPECT_EQ(pty_.Read(1, std::chrono::milliseconds(50)), "");
}

INSTANTIATE_TEST_SUITE_P(
    E2e, SerialAppTickets,
    testing::Values(
        TicketCase{"GoodCheck", Ticket(TicketCheck()), TicketValues(TicketCheck()), TicketCheck()},
        TicketCase{"WrongCheck", Ticket(TicketCheck() ^ 0x5A), TicketValues(TicketCheck() ^ 0x5A),
                   TicketCheck() ^ 0x5A},
        // Without its ETX the capture ends by the capture time-out, carrying no check.
        TicketCase{"EndedByTimeOut", std::string("\x02") + kTicketBody, kTicketValues, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialApp, TheTitleShowsTheLineAndFollowsTheModemLines) {
  ASSERT_NO_FATAL_FAILURE(Start());
  CTessmarkDoc* doc = FindDocByIndex(kPtyIndex);
  ASSERT_NE(doc, nullptr);
  // The line settings are in force on the port as far as a pty keeps them: it
  // always reads eight data bits without parity, so those show in the title only.
  termios tio{};
  ASSERT_EQ(::tcgetattr(pty_.slave(), &tio), 0);
  EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B19200));
  EXPECT_TRUE(tio.c_cflag & CSTOPB);
  const std::string line = "Scale 1  " + pty_.slave_path() + " - 19200,E,7,2 ";
  struct Step {
    DWORD lines;
    const char* text;
  };
  const Step steps[] = {{MS_DSR_ON, " DSR"},
                        {MS_DSR_ON | MS_CTS_ON, " CTS DSR"},
                        {MS_RLSD_ON | MS_RING_ON, " RING CD"},
                        {0, ""}};
  for (const Step& step : steps) {
    lines_.Set(step.lines);
    EXPECT_TRUE(Run([&] { return Caption(doc) == line + step.text; }))
        << Caption(doc) << " for " << step.text;
  }
}

TEST_F(SerialApp, ClosingWhileFramesStreamThenReopeningAll) {
  const std::set<std::string> before = Threads();
  ASSERT_NO_FATAL_FAILURE(Start());
  // The reader and the watch threads; Qt may start threads of its own.
  std::set<std::string> started;
  std::ranges::set_difference(Threads(), before, std::inserter(started, started.end()));
  sim_.Start({WeightFrame({}, 1200), WeightFrame({}, 1300)}, 1000, 0);
  ASSERT_TRUE(Run([] { return Request("SCALE1", "WT") != "0"; }));

  // The user closes the pty indicator's window: its document goes with it, the
  // reader thread ends before the port closes, the watched folder stays.
  CTessmarkDoc* doc = FindDocByIndex(kPtyIndex);
  ASSERT_NE(doc, nullptr);
  EXPECT_FALSE(PortFree(pty_.slave_path()));
  auto start = Clock::now();
  View(doc)->GetParentFrame()->SendMessage(WM_CLOSE);
  const long close_ms = Ms(Clock::now() - start);
  // The reader signals its end before it returns, so its task may linger in
  // /proc for a moment after the close; the close itself must not wait for that.
  std::set<std::string> ended;
  EXPECT_TRUE(Run([&] {
    ended.clear();
    std::ranges::set_difference(started, Threads(), std::inserter(ended, ended.end()));
    return ended.size() == 1u;
  })) << ended.size()
      << " threads ended: the reader thread ends with the close, the rest run";
  EXPECT_TRUE(PortFree(pty_.slave_path()));
  EXPECT_EQ(FindDocByIndex(kPtyIndex), nullptr);
  EXPECT_EQ(Documents(), 1u);
  EXPECT_EQ(Area()->subWindowList().size(), 1);
  EXPECT_EQ(Request("SCALE1", "WT"), "");
  // Frames go on arriving on the pty; nothing reaches the closed document.
  const auto sent = sim_.sent();
  EXPECT_TRUE(Run([&] { return sim_.sent() > sent + 20; }));

  start = Clock::now();
  app_.CloseAllDocuments(FALSE);
  const long close_all_ms = Ms(Clock::now() - start);
  EXPECT_EQ(Documents(), 0u);

  start = Clock::now();
  app_.m_pMainWnd->PostMessage(WM_COMMAND, ID_OPEN_INDICATORS);
  ASSERT_TRUE(Run([&] { return Documents() == 2; }));
  const long reopen_ms = Ms(Clock::now() - start);
  ASSERT_EQ(boxes_.calls().size(), 2u) << "the missing port is reported again, once";
  EXPECT_EQ(boxes_.calls()[1].text, boxes_.calls()[0].text);
  EXPECT_NE(FindDocByIndex(kPtyIndex), nullptr);
  EXPECT_NE(FindDocByIndex(kWatchIndex), nullptr);
  EXPECT_EQ(Area()->subWindowList().size(), 2);
  ASSERT_TRUE(Run([] { return Request("SCALE1", "WT") == "1300"; })) << Request("SCALE1", "WT");
  std::printf("close one while streaming: %ld ms, close all: %ld ms, reopen: %ld ms\n", close_ms,
              close_all_ms, reopen_ms);
}

TEST_F(SerialApp, APulledAdapterIsLoggedItsWindowClosesAndReopeningReportsIt) {
  ASSERT_NO_FATAL_FAILURE(Start());
  CTessmarkDoc* doc = FindDocByIndex(kPtyIndex);
  ASSERT_NE(doc, nullptr);
  pty_.HangUp();
  const std::string lost = "Port " + pty_.slave_path() + " lost: The device has been removed.";
  ASSERT_TRUE(Run([&] { return View(doc)->LogCtrl.GetText().find(lost) != std::string::npos; }))
      << View(doc)->LogCtrl.GetText();
  EXPECT_NE(DailyLog().find(lost), std::string::npos);
  const auto start = Clock::now();
  View(doc)->GetParentFrame()->SendMessage(WM_CLOSE);
  EXPECT_LT(Ms(Clock::now() - start), 1000);
  EXPECT_EQ(Documents(), 1u);
  EXPECT_EQ(boxes_.calls().size(), 1u) << "only the failing port's box";

  // Opened again while the adapter is still out: reported like any port that fails.
  app_.CloseAllDocuments(FALSE);
  app_.m_pMainWnd->PostMessage(WM_COMMAND, ID_OPEN_INDICATORS);
  ASSERT_TRUE(Run([&] { return boxes_.calls().size() == 3; }));
  EXPECT_EQ(Documents(), 1u);
  EXPECT_EQ(boxes_.calls()[1].text.str(), "Communications error starting port: " +
                                              pty_.slave_path() + "\r\n" + std::strerror(ENOENT));
}

}  // namespace
