// Every message, command and timer that reaches the indicator view, and what
// the view hands on to its document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/speech.h"
#include "view_fixture.h"

namespace {

using namespace tarvex::test;
using namespace tarvex::test::view;

// --- window messages
// -------------------------------------------------------------

struct MessageCase {
  const char* name;
  UINT msg;
  WPARAM wp;
  ViewCall call;
};

class ViewMessages : public ViewTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(ViewMessages, GoToTheirDocumentFunctionWithTheParameterAndAnswerOne) {
  const MessageCase& c = GetParam();
  EXPECT_EQ(view.SendMessage(c.msg, c.wp, 0), 1);
  EXPECT_EQ(host.events, (std::vector<ViewEvent>{Called(c.call, c.wp)}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ViewMessages,
    ::testing::Values(MessageCase{"PostAdvise", WM_USER + 3, 0x1234560, ViewCall::PostItemAdvise},
                      MessageCase{"CommFrame", WM_USER + 4, 18, ViewCall::OnDataFrame},
                      MessageCase{"CommPrintFrame", WM_USER + 5, 512, ViewCall::CommReceivePrt}),
    [](const auto& info) { return std::string(info.param.name); });

// --- commands
// ---------------------------------------------------------------------

struct CommandCase {
  const char* name;
  UINT id;
  ViewCall call;
};

class ViewCommands : public ViewTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(ViewCommands, GoToTheirDocumentFunction) {
  const CommandCase& c = GetParam();
  view.SendMessage(WM_COMMAND, c.id, 0);
  EXPECT_EQ(host.events, (std::vector<ViewEvent>{Called(c.call)}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ViewCommands,
    ::testing::Values(CommandCase{"WatchFileChanged", 101, ViewCall::ScanWatchDirectory},
                      CommandCase{"ModemStatusChanged", 11001, ViewCall::UpdateTitle},
                      CommandCase{"StableWeight", 11003, ViewCall::LogStableWeight},
                      CommandCase{"StartOutput", 32796, ViewCall::StartOutput},
                      CommandCase{"ResetSocket", 32798, ViewCall::ResetSocket}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewTest, WatchPathInvalidLogsThePathWithoutStamp) {
  doc.Settings.WatchFile = "/srv/drop/*.DAT";
  view.SendMessage(WM_COMMAND, 103, 0);
  EXPECT_TRUE(host.events.empty());
  EXPECT_EQ(view.LogCtrl.GetText(),
            "Error - Make sure file notify path is valid [/srv/drop/*.DAT]\r\n");
  // The toolkit's widget shows the same text.
  EXPECT_EQ(host.Control(CTessmarkView::kLogCtrlId)->text, view.LogCtrl.GetText());
}

TEST_F(ViewTest, UnknownCommandIsNotTaken) {
  EXPECT_EQ(view.SendMessage(WM_COMMAND, 102, 0), FALSE);
  EXPECT_TRUE(host.events.empty());
}

// --- timers
// -----------------------------------------------------------------------

struct TimerCase {
  UINT_PTR id;
  bool once;
  ViewCall call;
};

class ViewTimers : public ViewTest, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(ViewTimers, CallTheirHandlerAndKillOnceTimersFirst) {
  const TimerCase& c = GetParam();
  view.SendMessage(WM_TIMER, c.id, 0);
  std::vector<ViewEvent> expected;
  if (c.once) expected.push_back(Killed(c.id));
  expected.push_back(Called(c.call));
  EXPECT_EQ(host.events, expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ViewTimers,
                         ::testing::Values(TimerCase{1254, false, ViewCall::SendPollRequest},
                                           TimerCase{1255, true, ViewCall::OnCaptureTimeout},
                                           TimerCase{1256, true, ViewCall::AttachSharedOutput},
                                           TimerCase{1257, false, ViewCall::OnDayCheck},
                                           TimerCase{1258, true, ViewCall::UpdateTitle},
                                           TimerCase{1259, true, ViewCall::ScanWatchDirectory},
                                           TimerCase{1260, false, ViewCall::ResumePingThread},
                                           TimerCase{1261, false, ViewCall::LogTimedWeight},
                                           TimerCase{1262, true, ViewCall::StartCommunications},
                                           TimerCase{1264, true, ViewCall::StartOutput}),
                         [](const auto& info) { return "Timer" + std::to_string(info.param.id); });

TEST_F(ViewTest, OtherTimerIdsDoNothing) {
  for (UINT_PTR id : {0u, 1253u, 1265u, 4000u}) view.SendMessage(WM_TIMER, id, 0);
  EXPECT_TRUE(host.events.empty());
}

TEST_F(ViewTest, NothingReachesADocumentThatHasGone) {
  doc.RemoveView(&view);
  CTessmarkView plain;  // performs for real: must find no document and drop everything
  plain.SetHost(&host);
  plain.SendMessage(WM_COMM_FRAME, 5, 0);
  plain.SendMessage(WM_COMMAND, ID_RESET_SOCKET, 0);
  plain.SendMessage(WM_TIMER, TIMER_POLL, 0);
  plain.SendMessage(WM_COMMAND, ID_WATCH_PATH_INVALID, 0);
  plain.SendMessage(WM_HOTKEY, 0, 0);
  EXPECT_TRUE(host.events.empty());
  doc.AddView(&view);
}

// --- layout, painting, status
// -------------------------------------------------------

TEST_F(ViewTest, CreationTakesTheFontMetricsAndPlacesTheControls) {
  EXPECT_EQ(view.CharWidth, 8);
  EXPECT_EQ(view.LineHeight, 13 + 2 + 3);
  RecordingControl* log = host.Control(1);
  RecordingControl* status = host.Control(0xFFFF);
  ASSERT_TRUE(log && status);
  EXPECT_EQ(log->kind, ControlKind::RichEdit);
  EXPECT_EQ(log->style, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                            ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_NOHIDESEL);
  EXPECT_TRUE(log->fixed_font);
  EXPECT_EQ(status->kind, ControlKind::Static);
  EXPECT_EQ(status->style, WS_CHILD | WS_VISIBLE | WS_BORDER | SS_CENTER);
  EXPECT_EQ(status->rect, (ControlRect{50 * 8, 0, 90 * 8, 18}));
  EXPECT_EQ(status->text, "");
}

struct SizeCase {
  int cx, cy;
  ControlRect log;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << c.cx << 'x' << c.cy;
}

class ViewSizes : public ViewTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ViewSizes, LogWindowFillsAllBelowTheTopLineAndStatusNeverMoves) {
  const SizeCase& c = GetParam();
  view.SendMessage(WM_SIZE, 0, static_cast<LPARAM>((c.cy << 16) | c.cx));
  EXPECT_EQ(host.Control(1)->rect, c.log);
  EXPECT_EQ(host.Control(0xFFFF)->rect, (ControlRect{400, 0, 720, 18}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ViewSizes,
    ::testing::Values(SizeCase{800, 600, {0, 18, 800, 600}},
                      // narrower than the status line: it is clipped, not moved
                      SizeCase{300, 200, {0, 18, 300, 200}}, SizeCase{100, 10, {0, 18, 100, 18}}));

TEST_F(ViewTest, DrawsTwentyBlanksBeforeTheFirstFrameAndNoCount) {
  auto dc = GetWindowDC(&view);
  view.OnDraw(dc.get());
  ASSERT_EQ(host.drawn.size(), 1u);
  EXPECT_EQ(host.drawn[0].x, 0);
  EXPECT_EQ(host.drawn[0].text, std::string(20, ' '));
}

TEST_F(ViewTest, CountingShowsTheCountRightAlignedAtColumnThirty) {
  doc.Settings.CountingOn = 1;
  auto dc = GetWindowDC(&view);
  view.OnDraw(dc.get());
  doc.PieceCount = 1234;
  view.OnDraw(dc.get());
  ASSERT_EQ(host.drawn.size(), 4u);
  EXPECT_EQ(host.drawn[1].x, 30 * 8);
  EXPECT_EQ(host.drawn[1].text, "     0");
  EXPECT_EQ(host.drawn[3].text, "  1234");
}

struct UpdateCase {
  const char* name;
  LPARAM hint;
  int connected;
  const char* error;
  const char* status;
};

class ViewUpdates : public ViewTest, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(ViewUpdates, InvalidateAlwaysAndSetTheStatusOnlyForTheConnectionHint) {
  const UpdateCase& c = GetParam();
  view.StatusLine.SetWindowText("before");
  doc.Connected = c.connected;
  doc.ConnectError = c.error;
  view.OnUpdate(nullptr, c.hint, nullptr);
  EXPECT_EQ(host.invalidated, 1);
  EXPECT_EQ(view.StatusLine.GetWindowText(), c.status);
  EXPECT_EQ(host.Control(0xFFFF)->text, c.status);
}

INSTANTIATE_TEST_SUITE_P(Table, ViewUpdates,
                         ::testing::Values(UpdateCase{"Connected", 123, 1, "", "Connected"},
                                           UpdateCase{"NotConnected", 123, 0, "Connection refused",
                                                      "Not Connected - Connection refused"},
                                           UpdateCase{"InitialUpdate", 0, 1, "", "before"},
                                           UpdateCase{"OtherHint", 124, 0, "x", "before"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- closing
// ------------------------------------------------------------------------

struct DestroyCase {
  const char* name;
  int conn_type;
  std::vector<ViewEvent> events;
};

class ViewDestroy : public ViewTest, public ::testing::WithParamInterface<DestroyCase> {};

TEST_P(ViewDestroy, ReleasesTheHotKeyAndStopsPingingOnlyForTcp) {
  doc.ConnType = GetParam().conn_type;
  view.SendMessage(WM_DESTROY);
  EXPECT_EQ(host.events, GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ViewDestroy,
    ::testing::Values(DestroyCase{"Serial", 0, {Called(ViewCall::ReleaseHotKey)}},
                      DestroyCase{"Tcp",
                                  1,
                                  {Called(ViewCall::ReleaseHotKey), Killed(1260),
                                   Called(ViewCall::StopPingThread)}},
                      DestroyCase{"WatchedFile", 2, {Called(ViewCall::ReleaseHotKey)}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// --- the calls themselves, on a real document -----------------------------------------

class ViewOnDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSpeechState();
    view.SetHost(&host);
    doc.AddView(&view);
    ASSERT_EQ(view.SendMessage(WM_CREATE), 0);
    doc.ConnType = 2;
    doc.Settings.Name = "Scale";
    doc.Settings.WatchFile = "/srv/drop/*.DAT";
  }
  void TearDown() override {
    doc.RemoveView(&view);
    ResetSpeechState();
  }

  LogEnvironment env;
  RecordingHost host;
  CTessmarkDoc doc;
  CTessmarkView view;
  HeldKeys keys;
};

TEST_F(ViewOnDocument, ModemCommandAndTitleTimerRefreshTheTitle) {
  for (auto deliver :
       {+[](CTessmarkView& v) { v.SendMessage(WM_COMMAND, ID_MODEM_STATUS_CHANGED); },
        +[](CTessmarkView& v) { v.SendMessage(WM_TIMER, TIMER_TITLE_REFRESH); }}) {
    doc.SetTitle("");
    deliver(view);
    EXPECT_EQ(doc.GetTitle(), "Scale  Watch File: /srv/drop/*.DAT");
  }
}

TEST_F(ViewOnDocument, MotionAlertGoesToTheSpeechQueue) {
  doc.StatusIndex = 3;
  view.SendMessage(WM_HOTKEY, 0);
  view.SendMessage(WM_TIMER, TIMER_HOT_KEY);
  EXPECT_EQ(SpeechQueueLen, 1);
  EXPECT_EQ(SpeechQueue[0], ALERT_TOKEN);
}

TEST_F(ViewOnDocument, AdviseOfNoItemIsAnsweredAndIgnored) {
  EXPECT_EQ(view.SendMessage(WM_POST_ADVISE, 0), 1);
}
