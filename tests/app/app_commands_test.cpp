// The application's commands on the real window system: opening the configured
// indicators (command 11000), the Tools prompts and Setup Indicators' close,
// wait and reopen.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/mainfrm.h"
#include "app/tessmark_app.h"
#include "platform/window/doctemplate.h"
#include "settings/indsettings.h"
#include "support/event_loop.h"
#include "support/main_frame_fixture.h"
#include "support/message_box_recorder.h"
#include "support/qt_test_main.h"
#include "support/temp_dir.h"

namespace {

using tarvex::test::MessageBoxRecorder;
using tarvex::test::PumpUntil;
using tarvex::test::TestWindowSystem;

// These are globals because the template creates the documents through their runtime class. opened
// records every index that reached OnNewDocument, refused ones included; refused lists the indices
// whose documents report failure. SetUp clears both.
std::vector<int> opened;
std::set<int> refused;

// Takes the index start-up set for it, as an indicator document does.
class IndexDoc : public CDocument {
 public:
  // The index comes from the static that start-up sets before each creation. Returning FALSE for a
  // refused index keeps that document out of the template's list, as
  // ARefusedDocumentIsSkippedAndTheRestStillOpen shows.
  BOOL OnNewDocument() override {
    index = CTessmarkApp::NewIndicatorIndex;
    opened.push_back(index);
    return refused.count(index) ? FALSE : TRUE;
  }
  int index = -1;
};

// Replaces the three dialogs with counters. By default Setup Indicators answers setup_answer
// (IDCANCEL unless a test changes it) and the other two answer IDOK; the real_ flags run the real
// dialogs instead.
class TestApp : public CTessmarkApp {
 public:
  int setup_answer = IDCANCEL;
  int setups = 0, general = 0, about = 0;
  bool real_about = false;
  bool real_setup = false;

 protected:
  int RunIndicatorSetupDialog() override {
    ++setups;
    return real_setup ? CTessmarkApp::RunIndicatorSetupDialog() : setup_answer;
  }
  int RunGeneralSetupDialog() override {
    ++general;
    return real_setup ? CTessmarkApp::RunGeneralSetupDialog() : IDOK;
  }
  int RunAboutDialog() override {
    ++about;
    return real_about ? CTessmarkApp::RunAboutDialog() : IDOK;
  }
};

class AppCommands : public tarvex::test::MainFrameFixture<TestApp> {
 protected:
  void SetUp() override {
    opened.clear();
    refused.clear();
    // The template must be registered before the frame is created so the commands have a document
    // type to open.
    app_.AddDocTemplate(new CMultiDocTemplate(IDR_TESSMARKTYPE, RUNTIME_CLASS_DOC(IndexDoc),
                                              RUNTIME_CLASS_FRAME(CMDIChildWnd),
                                              RUNTIME_CLASS_VIEW(CView)));
    ASSERT_NO_FATAL_FAILURE(CreateMainFrame());
  }
  // Indices of the documents the template holds now, in its own order, which after a refusal
  // differs from opened.
  std::vector<int> OpenIndices() {
    std::vector<int> out;
    for (CDocument* d : app_.GetFirstDocTemplate()->GetDocuments()) {
      out.push_back(static_cast<IndexDoc*>(d)->index);
    }
    return out;
  }
  QMdiArea* Area() {
    return qobject_cast<QMainWindow*>(TestWindowSystem()->WidgetOf(frame_))->findChild<QMdiArea*>();
  }
};

struct MaskCase {
  const char* name;
  DWORD mask;
  std::vector<int> indices;
};

class OpenIndicators : public AppCommands, public testing::WithParamInterface<MaskCase> {};

// PostMessage only queues the command, so the loop is pumped for up to 2000 ms until the expected
// count has opened. For example mask 5 is binary 101, so bits 0 and 2 open indices {0, 2}; in
// 0xFFF00001 only bit 0 lies within the twenty indicator bits, so only {0} opens.
TEST_P(OpenIndicators, OneDocumentPerMaskBitInIndexOrder) {
  app_.Config.AutoOpenMask = GetParam().mask;
  frame_->PostMessage(WM_COMMAND, ID_OPEN_INDICATORS);
  PumpUntil([&] { return opened.size() == GetParam().indices.size(); }, 2000);
  EXPECT_EQ(opened, GetParam().indices);
  EXPECT_EQ(OpenIndices(), GetParam().indices);
}

std::vector<int> All20() {
  std::vector<int> v;
  for (int i = 0; i < 20; ++i) v.push_back(i);
  return v;
}

INSTANTIATE_TEST_SUITE_P(App, OpenIndicators,
                         testing::Values(MaskCase{"None", 0, {}},
                                         MaskCase{"FirstAndThird", 5, {0, 2}},
                                         MaskCase{"Last", 1u << 19, {19}},
                                         MaskCase{"All", 0xFFFFF, All20()},
                                         MaskCase{"HighBitsIgnored", 0xFFF00001, {0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// OpenIndicatorWindows runs synchronously. Mask 7 tries 0, 1 and 2; index 1 is refused, yet 2 is
// still attempted and opened.
TEST_F(AppCommands, ARefusedDocumentIsSkippedAndTheRestStillOpen) {
  refused = {1};
  app_.Config.AutoOpenMask = 7;
  app_.OpenIndicatorWindows();
  EXPECT_EQ(opened, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(OpenIndices(), (std::vector<int>{0, 2}));
}

TEST_F(AppCommands, TheOpenedWindowsAreTiled) {
  // The frame is shown so the area has a real viewport to tile into. With two windows, the first
  // sits at the top and the second starts at half the viewport height, both at full width.
  frame_->ShowWindow(SW_SHOW);
  app_.Config.AutoOpenMask = 3;
  app_.OpenIndicatorWindows();
  const auto subs = Area()->subWindowList(QMdiArea::CreationOrder);
  ASSERT_EQ(subs.size(), 2);
  EXPECT_EQ(subs[0]->y(), 0);
  EXPECT_EQ(subs[1]->y(), Area()->viewport()->height() / 2);
  EXPECT_EQ(subs[0]->width(), Area()->viewport()->width());
  frame_->ShowWindow(SW_HIDE);
}

struct PromptCase {
  const char* name;
  UINT command;
  int answer;
  std::vector<CString> texts;
};

class ToolsPrompts : public AppCommands, public testing::WithParamInterface<PromptCase> {};

TEST_P(ToolsPrompts, AskAndChangeNothing) {
  // Every box is answered with the case's answer. Each prompt must be a Yes/No question under the
  // program caption. Erase asks a second time only after Yes, and no command here may open a
  // document.
  MessageBoxRecorder boxes(GetParam().answer);
  frame_->SendMessage(WM_COMMAND, GetParam().command);
  std::vector<CString> texts;
  for (const auto& call : boxes.calls()) {
    texts.push_back(call.text);
    EXPECT_EQ(call.caption, "Tarvex");
    EXPECT_EQ(call.Buttons(), MB_YESNO);
    EXPECT_EQ(call.Icon(), MB_ICONQUESTION);
  }
  EXPECT_EQ(texts, GetParam().texts);
  EXPECT_TRUE(app_.GetFirstDocTemplate()->GetDocuments().empty());
}

const CString kRepair =
    "Repair Database?\r\n\nMake sure all indicators are off and there\r\nare no other processes "
    "using the database when performing repair.";
const CString kCompact =
    "Compact Database?\r\n\nMake sure all indicators are off and there\r\nare no other processes "
    "using the database when performing compact\r\noperation.";
const CString kErase =
    "Erase Transaction Table?\r\n\nAll data retrieved from indicators will be lost";
const CString kSure =
    "Are you sure you want to erase the transaction table?\r\n\nAll data retrieved from "
    "indicators will be lost";

INSTANTIATE_TEST_SUITE_P(
    App, ToolsPrompts,
    testing::Values(PromptCase{"RepairYes", ID_REPAIR_DATABASE, IDYES, {kRepair}},
                    PromptCase{"RepairNo", ID_REPAIR_DATABASE, IDNO, {kRepair}},
                    PromptCase{"CompactYes", ID_COMPACT_DATABASE, IDYES, {kCompact}},
                    PromptCase{"EraseYesTwice", ID_ERASE_TRANSACTIONS, IDYES, {kErase, kSure}},
                    PromptCase{"EraseNo", ID_ERASE_TRANSACTIONS, IDNO, {kErase}}),
    [](const auto& info) { return std::string(info.param.name); });

// Mask 3 opens indices 0 and 1. Setting mask 4 before the command means the reopened set must be
// only {2}, and it must differ from what was closed. The command blocks for at least 3000 ms
// between closing and reopening, and the reopening is posted, so right after SendMessage no
// documents remain.
TEST_F(AppCommands, SetupIndicatorsConfirmedClosesWaitsAndReopens) {
  app_.Config.AutoOpenMask = 3;
  app_.OpenIndicatorWindows();
  std::vector<CDocument*> before = app_.GetFirstDocTemplate()->GetDocuments();
  opened.clear();
  app_.setup_answer = IDOK;
  app_.Config.AutoOpenMask = 4;  // as the dialog would have changed it
  auto start = std::chrono::steady_clock::now();
  frame_->SendMessage(WM_COMMAND, ID_SETUP_INDICATORS);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(3000));
  EXPECT_TRUE(app_.GetFirstDocTemplate()->GetDocuments().empty()) << "reopening is posted";
  ASSERT_TRUE(PumpUntil([&] { return OpenIndices() == std::vector<int>{2}; }));
}

// The real dialog: the second indicator enabled on its tab; OK saves its file and
// the new mask, and the documents come back as the new mask says.
TEST_F(AppCommands, TheSetupDialogsOwnOkReopensTheIndicatorsItEnabled) {
  // DataFolder points at a temp folder so the saved configuration and indicator files land there;
  // the old value is put back at the end.
  tarvex::test::TempDir data;
  CString previous = DataFolder;
  DataFolder = data.folder().c_str();
  app_.real_setup = true;
  app_.Config.AutoOpenMask = 1;
  app_.OpenIndicatorWindows();
  // The tab switch selects the second indicator, then the test enables it, names it and presses
  // OK. Mask 1 plus that second bit gives 3.
  QTimer::singleShot(0, [] {
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle().toStdString(), "Setup Indicators");
    box->findChild<QTabBar*>(QString::number(1088))->setCurrentIndex(1);
    box->findChild<QAbstractButton*>(QString::number(1004))->click();  // "Enabled"
    box->findChild<QLineEdit*>(QString::number(1001))->setText("Outbound");
    box->findChild<QAbstractButton*>(QString::number(IDOK))->click();
  });
  frame_->SendMessage(WM_COMMAND, ID_SETUP_INDICATORS);
  EXPECT_EQ(app_.Config.AutoOpenMask, 3u);
  EXPECT_TRUE(std::filesystem::exists(data / "Tarvex.DDE_Cfg"));
  EXPECT_TRUE(std::filesystem::exists(data / "IND1.DDE_Ind"));
  EXPECT_TRUE(std::filesystem::exists(data / "IND2.DDE_Ind"));
  CIndSettings second;
  // Load(1) reads the indicator at index 1, the one on the second tab, from the saved file.
  second.Load(1);
  EXPECT_EQ(second.Name, "Outbound");
  EXPECT_TRUE(PumpUntil([&] { return OpenIndices() == std::vector<int>{0, 1}; }));

  // General Setup saves the configuration it edits.
  QTimer::singleShot(0, [] {
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    box->findChild<QLineEdit*>(QString::number(1053))->setText("8080");
    box->findChild<QAbstractButton*>(QString::number(IDOK))->click();
  });
  frame_->SendMessage(WM_COMMAND, ID_GENERAL_SETUP);
  CAppConfig saved;
  saved.Load();
  EXPECT_EQ(saved.TCPServerPort, 8080);
  EXPECT_EQ(saved.AutoOpenMask, 3u);
  DataFolder = previous;
}

TEST_F(AppCommands, SetupIndicatorsCancelledLeavesTheDocumentsOpen) {
  app_.Config.AutoOpenMask = 3;
  app_.OpenIndicatorWindows();
  std::vector<CDocument*> before = app_.GetFirstDocTemplate()->GetDocuments();
  // With the default IDCANCEL answer, the same document objects must remain; none are closed and
  // reopened.
  frame_->SendMessage(WM_COMMAND, ID_SETUP_INDICATORS);
  EXPECT_EQ(app_.setups, 1);
  EXPECT_EQ(app_.GetFirstDocTemplate()->GetDocuments(), before);
}

TEST_F(AppCommands, GeneralSetupAndAboutShowTheirDialogs) {
  // SendMessage is synchronous, so the counters show that each stub ran once and no real dialog
  // was shown.
  frame_->SendMessage(WM_COMMAND, ID_GENERAL_SETUP);
  frame_->SendMessage(WM_COMMAND, ID_APP_ABOUT);
  EXPECT_EQ(app_.general, 1);
  EXPECT_EQ(app_.about, 1);
}

TEST_F(AppCommands, AboutShowsTheAboutBoxModally) {
  app_.real_about = true;
  std::string caption;
  // Reads the caption of the modal box while it is open, then rejects it so SendMessage can
  // return.
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    caption = box->windowTitle().toStdString();
    qobject_cast<QDialog*>(box)->reject();
  });
  frame_->SendMessage(WM_COMMAND, ID_APP_ABOUT);
  EXPECT_EQ(caption, "About Tarvex");
}

TEST_F(AppCommands, ExitAsksLikeTheCloseBox) {
  // Answering No must leave the frame as the main window, because the exit did not go ahead.
  MessageBoxRecorder no(IDNO);
  frame_->SendMessage(WM_COMMAND, ID_APP_EXIT);
  ASSERT_EQ(no.calls().size(), 1u);
  EXPECT_EQ(no.calls()[0].text, "Exit Tarvex?");
  EXPECT_EQ(app_.m_pMainWnd, frame_);
}

}  // namespace
