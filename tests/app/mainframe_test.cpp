// The main frame on the real window system: tray icon, "Exit Tarvex?", the DDE
// service, the status bar and the user guide.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/logger.h"
#include "app/mainfrm.h"
#include "app/speech.h"
#include "platform/core/at_rest.h"
#include "platform/module/program_check.h"
#include "platform/window/winapp.h"
#include "support/event_loop.h"
#include "support/file_text.h"
#include "support/main_frame_fixture.h"
#include "support/message_box_recorder.h"
#include "support/qt_test_main.h"
#include "support/temp_dir.h"

namespace {

using tarvex::test::MessageBoxRecorder;
using tarvex::test::PumpUntil;
using tarvex::test::TestWindowSystem;

// Each test gets a freshly created main frame, hidden at once. Tray() asks the test window system
// for the frame's icon, so it returns null once the icon has been removed.
class MainFrameTest : public tarvex::test::MainFrameFixture<CWinApp> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(CreateMainFrame());
    // Hiding the frame gives every test the same starting point. Tests about visibility show it
    // again themselves, as AnsweringNo does.
    frame_->ShowWindow(SW_HIDE);
  }
  QSystemTrayIcon* Tray() { return TestWindowSystem()->TrayIcon(); }
};

TEST_F(MainFrameTest, CreationAddsTheTrayIconTheStatusBarAndTheDdeInstance) {
  ASSERT_NE(Tray(), nullptr);
  EXPECT_EQ(Tray()->toolTip().toStdString(), "Halvorik Tarvex");
  EXPECT_FALSE(Tray()->icon().isNull());
  EXPECT_NE(DdeInst, 0u);
  // The frame builds four status bar panes, and the first label under the window's status bar
  // carries the idle text.
  EXPECT_EQ(frame_->StatusBar.GetCount(), 4);
  auto* window = qobject_cast<QMainWindow*>(TestWindowSystem()->WidgetOf(frame_));
  EXPECT_EQ(window->statusBar()->findChildren<QLabel*>().front()->text().toStdString(), "Ready");
  EXPECT_FALSE(frame_->IsWindowVisible());
}

// Answering No hides the frame behind its tray icon; on a desktop without a
// tray nothing could bring a hidden frame back, so it stays in view.
class AnsweringNo : public MainFrameTest, public testing::WithParamInterface<bool> {};

TEST_P(AnsweringNo, HidesTheWindowOnlyBehindATrayIcon) {
  const bool tray = GetParam();
  frame_->TrayIconShown = tray;  // as the desktop answered when the icon was added
  frame_->ShowWindow(SW_SHOW);
  // The recorder answers IDNO to each box raised while it lives and keeps its text, caption and
  // style, so exactly one question is expected from the close.
  MessageBoxRecorder no(IDNO);
  frame_->SendMessage(WM_CLOSE);
  ASSERT_EQ(no.calls().size(), 1u);
  EXPECT_EQ(no.calls()[0].text, "Exit Tarvex?");
  EXPECT_EQ(no.calls()[0].caption, "Tarvex");
  EXPECT_EQ(no.calls()[0].Buttons(), MB_YESNO);
  EXPECT_EQ(no.calls()[0].Icon(), MB_ICONQUESTION);
  // Visible exactly when there is no tray: with tray true the frame hides, with tray false it
  // stays shown.
  EXPECT_EQ(frame_->IsWindowVisible() != FALSE, !tray);
  // No keeps the tray icon and the application's main window, so the program goes on running.
  EXPECT_NE(Tray(), nullptr);
  EXPECT_EQ(app_.m_pMainWnd, frame_);
}

// The instances are named tray and no_tray after the parameter.
INSTANTIATE_TEST_SUITE_P(MainFrame, AnsweringNo, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "tray" : "no_tray"; });

TEST_F(MainFrameTest, AnsweringYesRemovesTheTrayIconEndsDdeAndDeletesTheLogger) {
  tarvex::test::TempDir dir;
  // The logger lives on the heap. Answering Yes must delete it and leave theLogger null.
  theLogger = new CLogger((dir.folder() + "log.txt").c_str());
  // The DDE server start is posted, not sent, so the loop is pumped until the service handle
  // appears.
  frame_->PostMessage(WM_START_DDE_SERVER);
  ASSERT_TRUE(PumpUntil([] { return DdeServiceHsz != nullptr; }));
  // The instance number is kept before closing. Afterwards DdeUninitialize on it must fail, which
  // shows the close already ended it.
  DWORD inst = DdeInst;
  MessageBoxRecorder yes(IDYES);
  frame_->SendMessage(WM_CLOSE);
  EXPECT_EQ(Tray(), nullptr);
  EXPECT_EQ(theLogger, nullptr);
  EXPECT_EQ(app_.m_pMainWnd, nullptr);
  EXPECT_EQ(DdeServiceHsz, nullptr);
  EXPECT_FALSE(DdeUninitialize(inst)) << "the instance was ended already";
}

TEST_F(MainFrameTest, StartingTheDdeServerRegistersTarvexAndTheXlTableFormat) {
  frame_->PostMessage(WM_START_DDE_SERVER);
  ASSERT_TRUE(PumpUntil([] { return DdeServiceHsz != nullptr; }));
  EXPECT_TRUE(DdeIsServiceRegistered(DdeInst, DdeServiceHsz));
  // Sixteen bytes hold the six-letter service name plus its terminator, read back in the ANSI code
  // page.
  char name[16] = {};
  DdeQueryStringA(DdeInst, DdeServiceHsz, name, sizeof name, CP_WINANSI);
  EXPECT_STREQ(name, "TARVEX");
  EXPECT_EQ(XlTableFormat, RegisterClipboardFormatA("XlTable"));
  // RegisterClipboardFormat hands out registered formats only in the range from 0xC000 upward, so
  // this also shows the format was really registered.
  EXPECT_GE(XlTableFormat, 0xC000u);
}

// One tray activation reason, and whether it must bring the hidden frame into view.
struct TrayCase {
  const char* name;
  QSystemTrayIcon::ActivationReason reason;
  bool shows;
};

class TrayClicks : public MainFrameTest, public testing::WithParamInterface<TrayCase> {};

TEST_P(TrayClicks, OnlyButtonDownShowsTheWindow) {
  ASSERT_NE(Tray(), nullptr);
  emit Tray()->activated(GetParam().reason);
  // The wait has a short bound, and its result is ignored. For the cases that must stay hidden it
  // simply runs out, then visibility is compared.
  PumpUntil([&] { return frame_->IsWindowVisible() != FALSE; }, 200);
  EXPECT_EQ(frame_->IsWindowVisible() != FALSE, GetParam().shows);
}

// Trigger and Context show the frame; DoubleClick and MiddleClick leave it hidden.
INSTANTIATE_TEST_SUITE_P(MainFrame, TrayClicks,
                         testing::Values(TrayCase{"left", QSystemTrayIcon::Trigger, true},
                                         TrayCase{"right", QSystemTrayIcon::Context, true},
                                         TrayCase{"double", QSystemTrayIcon::DoubleClick, false},
                                         TrayCase{"middle", QSystemTrayIcon::MiddleClick, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainFrameTest, MouseMovesOverTheTrayIconDoNothing) {
  // Mouse movement arrives as the notification's lParam with the icon's id in wParam.
  frame_->SendMessage(WM_TRAY_NOTIFY, ID_TRAY_ICON, WM_MOUSEMOVE);
  EXPECT_FALSE(frame_->IsWindowVisible());
}

TEST_F(MainFrameTest, ATipLongerThan127CharactersIsCut) {
  // The icon added at creation is removed first, so the add below creates it anew with the long
  // tip.
  frame_->TrayMessage(NIM_DELETE, ID_TRAY_ICON, nullptr, nullptr);
  std::string tip(200, 'x');
  frame_->TrayMessage(NIM_ADD, ID_TRAY_ICON, nullptr, tip.c_str());
  ASSERT_NE(Tray(), nullptr);
  // A 200-character tip of 'x' comes back cut to its first 127 characters.
  EXPECT_EQ(Tray()->toolTip().size(), 127);
}

TEST_F(MainFrameTest, TheUserGuideIsOpenedFromTheProgramFolder) {
  // A stand-in opener on the PATH records what it was asked to open.
  tarvex::test::TempDir bin;
  // The opener writes its first argument to this file; the test reads the opened path from it.
  std::string record = (bin / "opened").string();
  {
    std::ofstream opener(bin / "xdg-open");
    // Written aside and renamed, so the record never appears half written.
    opener << "#!/bin/sh\nprintf '%s' \"$1\" > '" << record << ".part' && mv '" << record
           << ".part' '" << record << "'\n";
  }
  // owner_all sets the execute bit, without which the PATH lookup could not run the script.
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  std::string old_path = std::getenv("PATH");
  // Prepending the temp folder makes this opener found before any other of the same name.
  setenv("PATH", (bin.path().string() + ":" + old_path).c_str(), 1);
  frame_->SendMessage(WM_COMMAND, ID_USER_GUIDE);
  // PATH is put back right after the command is sent. The opener writes from its own process, so
  // the record file is then waited for.
  setenv("PATH", old_path.c_str(), 1);
  ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(record); }));
  // The guide is expected at the program's folder plus "/TARVEX20.mht".
  EXPECT_EQ(tarvex::test::FileText(record),
            QCoreApplication::applicationDirPath().toStdString() + "/TARVEX20.mht");
}

// A process-wide count of how often the registered check has run.
int program_checks = 0;
void CountProgramCheck() {
  ++program_checks;
}

// The plug-ins' program-wide checks run on the frame's own timer, once per
// tick, with no indicator open; not from a box's loop or under a plug-in call.
TEST_F(MainFrameTest, TheProgramChecksRunOnTheFramesTimerButNotInsideABox) {
  AtEachProgramCheck(&CountProgramCheck);
  AtEachProgramCheck(&CountProgramCheck);  // given twice, kept once
  // The count is compared against its value here, not zero, because it lives for the whole
  // process.
  const int before = program_checks;
  frame_->SendMessage(WM_TIMER, PROGRAM_CHECK_TIMER_ID, 0);
  EXPECT_EQ(program_checks, before + 1) << "without any indicator";
  {
    // While the scope lives the frame is inside a box's loop, and a tick there must run no check.
    ModalLoopScope box;
    frame_->SendMessage(WM_TIMER, PROGRAM_CHECK_TIMER_ID, 0);
  }
  EXPECT_EQ(program_checks, before + 1) << "from a box's loop";
  frame_->SendMessage(WM_TIMER, PROGRAM_CHECK_TIMER_ID, 0);
  // Once the scope ends, the next tick runs the check again: before + 2.
  EXPECT_EQ(program_checks, before + 2);
}

// The timers running on the window system now.
std::set<QTimer*> ActiveTimers() {
  std::set<QTimer*> active;
  // Only timers that are children of the window system and are running count.
  for (QTimer* timer : TestWindowSystem()->findChildren<QTimer*>()) {
    if (timer->isActive()) active.insert(timer);
  }
  return active;
}

// The frame's program-check timer is the one its KillTimer stops: it comes
// every 10 seconds, again and again.
TEST_F(MainFrameTest, TheProgramChecksComeEveryTenSeconds) {
  // Taking the running timers before and after KillTimer shows which timer the frame's id stood
  // for.
  const std::set<QTimer*> before = ActiveTimers();
  ASSERT_TRUE(frame_->KillTimer(PROGRAM_CHECK_TIMER_ID)) << "the frame armed its timer";
  std::vector<QTimer*> stopped;
  // std::set keeps its pointers ordered, which set_difference needs. Timers in before but not
  // after are the ones that stopped.
  std::ranges::set_difference(before, ActiveTimers(), std::back_inserter(stopped));
  ASSERT_EQ(stopped.size(), 1u);
  // 10000 ms and not single-shot: the check repeats every ten seconds.
  EXPECT_EQ(stopped[0]->interval(), 10000);
  EXPECT_FALSE(stopped[0]->isSingleShot());
}

TEST_F(MainFrameTest, TheSpeechTimerRunsOnTheFrameAndStopsWhenItGoes) {
  const std::string expected_path =
      QCoreApplication::applicationDirPath().toStdString() + "/Sounds/SPEAKF__.WAV";
  EXPECT_EQ(std::string(SpeechPath), expected_path);
  // SpeechTokenPos must sit right after the F of SPEAKF in the file name.
  EXPECT_EQ(SpeechPath[SpeechTokenPos - 1], 'F');
  StartSpeaking();
  // StartSpeaking arms the frame's timer under SPEECH_TIMER_ID. Closing with Yes must kill it and
  // reset SpeechTimer to 0.
  EXPECT_EQ(SpeechTimer, SPEECH_TIMER_ID);
  MessageBoxRecorder yes(IDYES);
  frame_->SendMessage(WM_CLOSE);
  EXPECT_EQ(SpeechTimer, 0u);
}

}  // namespace
