// MDI frames, documents and views through the template, command routing, the
// status bar, menus from tables and the view's child controls on real widgets.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <string>
#include <vector>

#include "platform/qt/window_system.h"
#include "platform/window/doctemplate.h"
#include "platform/window/frame.h"
#include "platform/window/richedit.h"
#include "platform/window/winapp.h"
#include "support/event_loop.h"
#include "support/qt_test_main.h"

namespace {

using tarvex::test::PumpUntil;
using tarvex::test::TestWindowSystem;

// Who handled a routed command, in the order they were asked.
std::vector<std::string>* route_log = nullptr;
// The command ids each layer claims. SetUp empties all four, and each test fills only the lists it
// needs.
std::vector<UINT> handled_by_view, handled_by_doc, handled_by_frame, handled_by_app;

bool Handles(const std::vector<UINT>& ids, UINT id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The knobs are static because the template creates documents from the runtime class, so a test
// cannot reach an instance before it exists.
class TestDoc : public CDocument {
 public:
  // Makes exactly one following OnNewDocument fail. It resets itself so later documents start
  // normally.
  static inline bool refuse_next = false;
  static inline int closed = 0;
  BOOL OnNewDocument() override {
    if (refuse_next) {
      refuse_next = false;
      return FALSE;
    }
    return TRUE;
  }
  // Counts the close, then calls the base so the normal close path still runs.
  void OnCloseDocument() override {
    ++closed;
    CDocument::OnCloseDocument();
  }
  // Logs every ask, whether or not the id is claimed. The return value tells the router whether to
  // stop here.
  BOOL OnCmdMsg(UINT id) override {
    route_log->push_back("doc");
    return Handles(handled_by_doc, id);
  }
};

class TestView : public CView {
 public:
  // Counts WM_DESTROY messages that arrive while GetDocument still returns a document.
  static inline int destroyed_with_document = 0;
  BOOL OnCmdMsg(UINT id) override {
    route_log->push_back("view");
    return Handles(handled_by_view, id);
  }
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
    if (msg == WM_CREATE) {
      // The child controls are made on WM_CREATE. The status static is 20 pixels high at the top,
      // and the rich edit sits below it, with ids 2 and 1.
      log.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, ControlRect{0, 20, 300, 200}, this, 1);
      status.Create("", WS_CHILD | WS_VISIBLE | SS_CENTER, ControlRect{0, 0, 100, 20}, this, 2);
    }
    if (msg == WM_DESTROY && GetDocument()) ++destroyed_with_document;
    // Every message, including the two handled above, still goes on to CView.
    return CView::WindowProc(msg, wp, lp);
  }
  CRichEditCtrl log;
  CStatic status;
};

class TestFrame : public CMDIFrameWnd {
 public:
  BOOL OnCmdMsg(UINT id) override {
    route_log->push_back("frame");
    // When the test claims nothing, the id falls through to CMDIFrameWnd, which is how the tile,
    // pane and status bar commands in later tests reach the frame's own handling.
    return Handles(handled_by_frame, id) || CMDIFrameWnd::OnCmdMsg(id);
  }
};

class TestApp : public CWinApp {
 public:
  BOOL OnCmdMsg(UINT id) override {
    route_log->push_back("app");
    return Handles(handled_by_app, id) || CWinApp::OnCmdMsg(id);
  }
};

class FramesTest : public testing::Test {
 protected:
  // route_log is set before anything can route a command. The template is registered before the
  // frame is loaded, and the frame becomes the main window.
  void SetUp() override {
    route_log = &log_;
    handled_by_view = handled_by_doc = handled_by_frame = handled_by_app = {};
    app_.AddDocTemplate(new CMultiDocTemplate(129, RUNTIME_CLASS_DOC(TestDoc),
                                              RUNTIME_CLASS_FRAME(CMDIChildWnd),
                                              RUNTIME_CLASS_VIEW(TestView)));
    frame_ = new TestFrame;
    ASSERT_TRUE(frame_->LoadFrame(128));
    app_.m_pMainWnd = frame_;
  }
  void TearDown() override {
    app_.CloseAllDocuments(FALSE);
    // m_pMainWnd is null once the frame has handled WM_CLOSE, as in the last test. The frame is
    // then not destroyed again.
    if (app_.m_pMainWnd) frame_->DestroyWindow();
    route_log = nullptr;
  }
  // A null path makes a new untitled document with its child frame and view. It returns null when
  // the document refuses to start.
  CDocument* NewDoc() { return app_.GetFirstDocTemplate()->OpenDocumentFile(nullptr); }
  QMainWindow* Window() { return qobject_cast<QMainWindow*>(TestWindowSystem()->WidgetOf(frame_)); }
  const std::vector<CDocument*>& Docs() { return app_.GetFirstDocTemplate()->GetDocuments(); }

  std::vector<std::string> log_;
  TestApp app_;
  TestFrame* frame_ = nullptr;
};

// The four flags say which layers claim the id; asked is the exact order in which layers must be
// asked.
struct RouteCase {
  const char* name;
  bool view, doc, frame, app;
  std::vector<std::string> asked;
};

class CommandRouting : public FramesTest, public testing::WithParamInterface<RouteCase> {};

TEST_P(CommandRouting, ViewThenDocumentThenFrameThenApplication) {
  const RouteCase& c = GetParam();
  constexpr UINT kId = 40001;
  if (c.view) handled_by_view = {kId};
  if (c.doc) handled_by_doc = {kId};
  if (c.frame) handled_by_frame = {kId};
  if (c.app) handled_by_app = {kId};
  ASSERT_NE(NewDoc(), nullptr);
  log_.clear();
  // Routing asks the view, then the document, then the frame, then the application, and stops at
  // the first that returns TRUE. For the "frame" case the log is view, doc, frame, and the
  // application is never asked.
  frame_->SendMessage(WM_COMMAND, kId);
  EXPECT_EQ(log_, c.asked);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, CommandRouting,
    testing::Values(RouteCase{"view", true, true, true, true, {"view"}},
                    RouteCase{"doc", false, true, true, true, {"view", "doc"}},
                    RouteCase{"frame", false, false, true, true, {"view", "doc", "frame"}},
                    RouteCase{"app", false, false, false, true, {"view", "doc", "frame", "app"}},
                    RouteCase{
                        "nobody", false, false, false, false, {"view", "doc", "frame", "app"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FramesTest, ACommandPostedToAViewStaysWithViewAndDocument) {
  ASSERT_NE(NewDoc(), nullptr);
  CView* view = Docs().front()->Views().front();
  log_.clear();
  // Posted to the view instead of the frame, the unclaimed id goes only to the view and its
  // document.
  view->PostMessage(WM_COMMAND, 40002);
  ASSERT_TRUE(PumpUntil([&] { return log_.size() == 2; }));
  EXPECT_EQ(log_, (std::vector<std::string>{"view", "doc"}));
}

TEST_F(FramesTest, NewDocumentsGetUntitledNamesAndTheFrameTitleFollowsTheActiveOne) {
  CDocument* first = NewDoc();
  CDocument* second = NewDoc();
  ASSERT_TRUE(first && second);
  // Untitled documents are numbered in the order they are made, starting at 1.
  EXPECT_EQ(first->GetTitle(), "DTarvex1");
  EXPECT_EQ(second->GetTitle(), "DTarvex2");
  CString title;
  frame_->GetWindowText(title);
  // The frame title is the application name, " - ", and the active document's title. The second
  // document is active because it was opened last.
  EXPECT_EQ(title, "Tarvex - DTarvex2");
  // Renaming the document updates the frame title at once, both as GetWindowText reports it and on
  // the Qt window.
  second->SetTitle("Communications Disabled");
  frame_->GetWindowText(title);
  EXPECT_EQ(title, "Tarvex - Communications Disabled");
  EXPECT_EQ(Window()->windowTitle().toStdString(), "Tarvex - Communications Disabled");
}

TEST_F(FramesTest, TheTitleIsTheAppNameAloneWithoutDocuments) {
  CString title;
  frame_->GetWindowText(title);
  EXPECT_EQ(title, "Tarvex");
  CDocument* doc = NewDoc();
  // Once the only document is closed, the title goes back to the application name alone.
  doc->OnCloseDocument();
  frame_->GetWindowText(title);
  EXPECT_EQ(title, "Tarvex");
}

TEST_F(FramesTest, ADocumentThatRefusesToStartIsClosedWithItsWindow) {
  TestDoc::refuse_next = true;
  TestDoc::closed = 0;
  // A refused start returns null. It still runs the document's OnCloseDocument exactly once and
  // leaves neither a document nor an MDI sub-window behind.
  EXPECT_EQ(NewDoc(), nullptr);
  EXPECT_EQ(TestDoc::closed, 1) << "the document's own close path runs";
  EXPECT_TRUE(Docs().empty());
  EXPECT_TRUE(Window()->findChild<QMdiArea*>()->subWindowList().isEmpty());
}

TEST_F(FramesTest, ClosingADocumentDestroysItsViewWhileItStillSeesTheDocument) {
  TestView::destroyed_with_document = 0;
  CDocument* doc = NewDoc();
  ASSERT_EQ(Docs().size(), 1u);
  doc->OnCloseDocument();
  EXPECT_EQ(TestView::destroyed_with_document, 1);
  EXPECT_TRUE(Docs().empty());
}

TEST_F(FramesTest, ClosingTheChildWindowClosesItsDocument) {
  NewDoc();
  auto* sub = Window()->findChild<QMdiArea*>()->subWindowList().front();
  // Closing the Qt sub-window directly, not through the document, must also remove the document.
  sub->close();
  EXPECT_TRUE(Docs().empty());
}

TEST_F(FramesTest, TileGivesEveryChildTheFullWidthAndAShareOfTheHeight) {
  // The window is resized and shown so the MDI viewport has a real size to split.
  Window()->resize(800, 600);
  frame_->ShowWindow(SW_SHOW);
  for (int i = 0; i < 3; ++i) NewDoc();
  frame_->SendMessage(WM_COMMAND, ID_WINDOW_TILE_HORZ);
  auto* area = Window()->findChild<QMdiArea*>();
  // Creation order makes index i the (i+1)th document opened, so its row is i.
  const auto subs = area->subWindowList(QMdiArea::CreationOrder);
  ASSERT_EQ(subs.size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(subs[i]->width(), area->viewport()->width());
    // Integer division of the viewport height: a viewport 540 high gives rows at 0, 180 and 360.
    EXPECT_EQ(subs[i]->y(), i * (area->viewport()->height() / 3));
  }
  frame_->ShowWindow(SW_HIDE);
}

TEST_F(FramesTest, NextAndPreviousPaneCycleThroughTheChildren) {
  CDocument* a = NewDoc();
  CDocument* b = NewDoc();
  auto active_doc = [&] { return frame_->MDIGetActive()->GetActiveDocument(); };
  // b is active because it was opened last. With two children, next pane moves to a and previous
  // pane moves back.
  EXPECT_EQ(active_doc(), b);
  frame_->SendMessage(WM_COMMAND, ID_NEXT_PANE);
  EXPECT_EQ(active_doc(), a);
  frame_->SendMessage(WM_COMMAND, ID_PREV_PANE);
  EXPECT_EQ(active_doc(), b);
}

TEST_F(FramesTest, F6AndShiftF6MoveBetweenPanesThroughTheAcceleratorTable) {
  CDocument* a = NewDoc();
  CDocument* b = NewDoc();
  auto active_doc = [&] { return frame_->MDIGetActive()->GetActiveDocument(); };
  frame_->ShowWindow(SW_SHOW);
  // Key presses reach the accelerators only while the window is active, so the test waits for that
  // first.
  ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
  QTest::keyClick(Window(), Qt::Key_F6);
  // F6 acts as next pane and Shift+F6 as previous pane. Each move is awaited for up to 1000 ms
  // because the key goes through the event loop.
  EXPECT_TRUE(PumpUntil([&] { return active_doc() == a; }, 1000));
  QTest::keyClick(Window(), Qt::Key_F6, Qt::ShiftModifier);
  EXPECT_TRUE(PumpUntil([&] { return active_doc() == b; }, 1000));
  frame_->ShowWindow(SW_HIDE);
}

TEST_F(FramesTest, TheMenuBarIsTheFramesOwnUntilAChildOpens) {
  auto titles = [&] {
    std::vector<std::string> out;
    for (QAction* a : Window()->menuBar()->actions()) out.push_back(a->text().toStdString());
    return out;
  };
  EXPECT_EQ(titles(), (std::vector<std::string>{"&File", "&View", "&Tools", "&Help"}));
  CDocument* doc = NewDoc();
  // While a document is open, the child's seven-entry menu replaces the frame's four entries.
  EXPECT_EQ(titles(), (std::vector<std::string>{"&File", "&Commands", "&Settings", "&View",
                                                "&Tools", "&Window", "&Help"}));
  doc->OnCloseDocument();
  // The frame's menu may come back only after some event loop turns, so the loop is pumped for up
  // to 500 ms before the check.
  PumpUntil([&] { return titles().size() == 4; }, 500);
  EXPECT_EQ(titles().size(), 4u);
}

TEST_F(FramesTest, AMenuItemPostsItsCommandToTheFrame) {
  handled_by_app = {32771};
  // Index 2 is "&Tools" in the frame's own menu, and its first item carries the status tip from
  // the table.
  QAction* tools = Window()->menuBar()->actions().at(2);
  QAction* repair = tools->menu()->actions().front();
  EXPECT_EQ(repair->statusTip().toStdString(), "Perform repair operation on corrupt database");
  log_.clear();
  repair->trigger();
  // The triggered item's command is routed until the application, the only layer claiming 32771,
  // is asked.
  ASSERT_TRUE(PumpUntil([&] { return !log_.empty() && log_.back() == "app"; }));
}

TEST_F(FramesTest, StatusBarPanesShowReadyAndTheKeyIndicators) {
  CStatusBar bar;
  ASSERT_TRUE(bar.Create(frame_));
  const UINT ids[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
  ASSERT_TRUE(bar.SetIndicators(ids, 4));
  std::vector<std::string> shown;
  for (QLabel* l : Window()->statusBar()->findChildren<QLabel*>()) {
    shown.push_back(l->text().toStdString());
  }
  // The separator pane shows "Ready" and the others show their key indicators, in the order of
  // ids.
  EXPECT_EQ(shown, (std::vector<std::string>{"Ready", "CAP", "NUM", "SCRL"}));
  frame_->ShowWindow(SW_SHOW);
  EXPECT_TRUE(bar.IsWindowVisible());
  // Each ID_VIEW_STATUS_BAR toggles the bar, so two sends bring it back to visible.
  frame_->SendMessage(WM_COMMAND, ID_VIEW_STATUS_BAR);
  EXPECT_FALSE(bar.IsWindowVisible());
  frame_->SendMessage(WM_COMMAND, ID_VIEW_STATUS_BAR);
  EXPECT_TRUE(bar.IsWindowVisible());
  frame_->ShowWindow(SW_HIDE);
  // The frame is detached from the bar before the local bar is destroyed at the end of the test.
  frame_->SetStatusBar(nullptr);
}

TEST_F(FramesTest, TheLogControlShowsTheModelsTextWithItsLineBreaks) {
  NewDoc();
  auto* view = static_cast<TestView*>(Docs().front()->Views().front());
  auto* edit = TestWindowSystem()->WidgetOf(view)->findChild<QTextEdit*>();
  ASSERT_NE(edit, nullptr);
  // An empty selection at -1 puts the caret at the end, so ReplaceSel appends.
  view->log.SetSel(-1, -1);
  view->log.ReplaceSel("first\r\n");
  view->log.ReplaceSel("second\r\nthird\r\n");
  // Trimming the first line with its break, as the log window does.
  view->log.SetSel(0, view->log.LineLength(0) + 2);
  // LineLength(0) is 5 for "first", so the selection spans 0 to 7, covering the line and its \r\n.
  // The empty replacement drops both.
  view->log.ReplaceSel("");
  view->log.SetSel(-1, -1);
  view->log.ReplaceSel("fourth\r\n");
  EXPECT_EQ(edit->toPlainText().toStdString(), "second\nthird\nfourth\n");
  // The widget keeps plain \n breaks, while GetText gives them back as \r\n.
  EXPECT_EQ(view->log.GetText(), "second\r\nthird\r\nfourth\r\n");
  view->status.SetWindowText("Connected");
  auto labels = TestWindowSystem()->WidgetOf(view)->findChildren<QLabel*>();
  // Exactly one QLabel is expected: the status static. The rich edit adds none.
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels.front()->text().toStdString(), "Connected");
}

TEST_F(FramesTest, ClosingTheMainFrameClosesEveryDocumentAndEndsTheLoop) {
  NewDoc();
  NewDoc();
  // WM_CLOSE on the main frame closes both documents and clears the application's m_pMainWnd.
  frame_->SendMessage(WM_CLOSE);
  EXPECT_TRUE(Docs().empty());
  EXPECT_EQ(app_.m_pMainWnd, nullptr);
  // Closed outside the message loop: the loop's end waits for the next Run,
  // and event loops keep working meanwhile.
  bool fired = false;
  QTimer::singleShot(1, [&] { fired = true; });
  EXPECT_TRUE(PumpUntil([&] { return fired; }, 1000));
  EXPECT_EQ(TestWindowSystem()->Run(), 0) << "the pending quit ends the next loop at once";
}

}  // namespace
