// The indicator view in a real child window: its controls on real widgets, the
// font's metrics, messages posted from worker threads and timers run by the
// toolkit's event loop.
#include <gtest/gtest.h>
#include <malloc.h>

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/tessmarkview.h"
#include "indicator/tessmarkdoc.h"
#include "platform/qt/window_system.h"
#include "platform/window/doctemplate.h"
#include "platform/window/frame.h"
#include "platform/window/winapp.h"
#include "support/event_loop.h"
#include "support/qt_test_main.h"
#include "support/sanitized.h"
#include "support/temp_dir.h"

namespace {

using tarvex::test::PumpFor;
using tarvex::test::PumpUntil;
using tarvex::test::TestWindowSystem;

// A document that does not start communications when it opens.
class QuietDoc : public CTessmarkDoc {
 public:
  BOOL OnNewDocument() override { return TRUE; }
};

struct Performed {
  ViewCall call;
  WPARAM arg;
  std::thread::id thread;
};

// Passes drawing on to the window's context and keeps what was drawn.
class DrawnText : public CDC {
 public:
  struct Text {
    int x, y;
    std::string text;
  };
  DrawnText(CDC* inner, std::vector<Text>* out) : inner_(inner), out_(out) {}
  BOOL TextOut(int x, int y, const char* text, int count) override {
    out_->push_back({x, y, std::string(text, static_cast<size_t>(count))});
    return inner_->TextOut(x, y, text, count);
  }
  BOOL GetTextMetrics(TEXTMETRIC* tm) const override { return inner_->GetTextMetrics(tm); }

 private:
  CDC* inner_;
  std::vector<Text>* out_;
};

class WindowedView : public CTessmarkView {
 public:
  std::vector<Performed> performed;
  std::vector<DrawnText::Text> drawn;
  void OnDraw(CDC* dc) override {
    DrawnText capture(dc, &drawn);
    CTessmarkView::OnDraw(&capture);
  }
  int Count(ViewCall c) const {
    int n = 0;
    for (const Performed& p : performed) n += p.call == c;
    return n;
  }

 protected:
  void Perform(ViewCall call, WPARAM arg) override {
    performed.push_back({call, arg, std::this_thread::get_id()});
  }
};

class ViewWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TARVEX_COMMON_APPDATA", appdata_.path().c_str(), 1);
    app_.AddDocTemplate(new CMultiDocTemplate(129, RUNTIME_CLASS_DOC(QuietDoc),
                                              RUNTIME_CLASS_FRAME(CMDIChildWnd),
                                              RUNTIME_CLASS_VIEW(WindowedView)));
    frame_ = new CMDIFrameWnd;
    ASSERT_TRUE(frame_->LoadFrame(128));
    app_.m_pMainWnd = frame_;
    doc_ = static_cast<QuietDoc*>(app_.GetFirstDocTemplate()->OpenDocumentFile(nullptr));
    ASSERT_NE(doc_, nullptr);
    view_ = static_cast<WindowedView*>(doc_->Views().front());
    widget_ = TestWindowSystem()->WidgetOf(view_);
    ASSERT_NE(widget_, nullptr);
  }
  void TearDown() override {
    app_.CloseAllDocuments(FALSE);
    frame_->DestroyWindow();
    app_.m_pMainWnd = nullptr;
    ::unsetenv("TARVEX_COMMON_APPDATA");
  }

  tarvex::test::TempDir appdata_;
  CWinApp app_;
  CMDIFrameWnd* frame_ = nullptr;
  QuietDoc* doc_ = nullptr;
  WindowedView* view_ = nullptr;
  QWidget* widget_ = nullptr;
};

TEST_F(ViewWindowTest, ControlsStandWhereTheFontsMetricsPutThem) {
  ASSERT_GT(view_->CharWidth, 0);
  ASSERT_GT(view_->LineHeight, 3);
  auto* status = widget_->findChild<QLabel*>();
  auto* log = widget_->findChild<QTextEdit*>();
  ASSERT_TRUE(status && log);
  EXPECT_EQ(status->geometry(),
            QRect(50 * view_->CharWidth, 0, 40 * view_->CharWidth, view_->LineHeight));
  // Sizes reach a view only while its window is shown.
  frame_->ShowWindow(SW_SHOW);
  QWidget* child = widget_->parentWidget();
  for (int width : {700, 200}) {
    child->resize(width, 300);
    ASSERT_TRUE(PumpUntil([&] {
      return log->geometry() ==
             QRect(0, view_->LineHeight, widget_->width(), widget_->height() - view_->LineHeight);
    })) << "width "
        << width;
    // The status line keeps its place whatever the width.
    EXPECT_EQ(status->geometry().left(), 50 * view_->CharWidth);
  }
}

TEST_F(ViewWindowTest, PaintingDrawsTheDisplayLineAndTheCount) {
  std::snprintf(doc_->DisplayLine, sizeof doc_->DisplayLine, "%-20s", "  1250  LB G  ST");
  doc_->Settings.CountingOn = 1;
  doc_->PieceCount = 42;
  widget_->grab();
  ASSERT_EQ(view_->drawn.size(), 2u);
  EXPECT_EQ(view_->drawn[0].text, "  1250  LB G  ST    ");
  EXPECT_EQ(view_->drawn[0].x, 0);
  EXPECT_EQ(view_->drawn[1].text, "    42");
  EXPECT_EQ(view_->drawn[1].x, 30 * view_->CharWidth);
}

// A picture of the widget holds one colour only: nothing drawn on its background.
bool Blank(QWidget* widget) {
  const QImage picture = widget->grab().toImage();
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if (picture.pixel(x, y) != picture.pixel(0, 0)) return false;
    }
  }
  return true;
}

// Only a TCP indicator has a connection to report: the status line beside the
// weight of any other stays empty, and then no outline may stand there either.
TEST_F(ViewWindowTest, TheStatusLineOutlinesItsTextButLeavesNoEmptyBox) {
  auto* status = widget_->findChild<QLabel*>();
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->text().isEmpty());
  EXPECT_EQ(status->frameWidth(), 0);
  EXPECT_TRUE(Blank(status)) << "an empty outlined box in the weight line";
  doc_->Connected = 1;
  doc_->UpdateAllViews(nullptr, HINT_CONNECTION);
  EXPECT_EQ(status->text().toStdString(), "Connected");
  EXPECT_EQ(status->frameShape(), QFrame::Box);
  EXPECT_GT(status->frameWidth(), 0);
  EXPECT_FALSE(Blank(status));
}

TEST_F(ViewWindowTest, StatusLineAndLogWindowShowOnTheirWidgets) {
  doc_->Connected = 0;
  doc_->ConnectError = "Host unreachable";
  doc_->UpdateAllViews(nullptr, HINT_CONNECTION);
  EXPECT_EQ(widget_->findChild<QLabel*>()->text().toStdString(),
            "Not Connected - Host unreachable");
  for (int i = 1; i <= 130; ++i)
    view_->LogCtrl.AddLine(("line " + std::to_string(i) + "\r\n").c_str(), 0);
  const QString shown = widget_->findChild<QTextEdit*>()->toPlainText();
  EXPECT_TRUE(shown.startsWith("line 31\n")) << shown.left(40).toStdString();
  EXPECT_TRUE(shown.endsWith("line 130\n"));
  EXPECT_EQ(shown.count('\n'), 100);
}

// Heap bytes in use: what the program holds, whatever the allocator keeps back.
size_t HeapInUse() {
  const auto info = mallinfo2();
  return info.uordblks + info.hblkhd;  // small blocks and the large ones mapped apart
}

// The window shows 100 lines; a week of tickets, or an indicator on the wrong
// baud rate filling it with noise, must not make the program grow.
TEST_F(ViewWindowTest, LoggingManyLinesKeepsMemoryFlat) {
  auto* edit = widget_->findChild<QTextEdit*>();
  ASSERT_NE(edit, nullptr);
  char line[80];
  auto log = [&](int from, int to) {
    for (int i = from; i < to; ++i) {
      std::snprintf(line, sizeof line, "weight %6d LB G ST 0123456789 abcdefghij\r\n", i);
      view_->LogCtrl.AddLine(line, i % 2);
      // Each line arrives as a message of its own: the window system's own
      // work runs between them.
      if (i % 100 == 0) QCoreApplication::processEvents();
    }
  };
  // The sanitizer's build is many times slower.
  const int kLines = tarvex::test::kSanitized ? 10000 : 100000;
  log(0, 1000);  // the window full, its widget's caches warm
  const size_t before = HeapInUse();
  log(1000, kLines);
  const size_t after = HeapInUse();
  EXPECT_EQ(edit->document()->availableUndoSteps(), 0);
  EXPECT_EQ(edit->toPlainText().count('\n'), 100);
  if (tarvex::test::kSanitized)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed blocks: heap figures mean nothing here";
  // 99,000 lines at even 10 bytes each would be about 1 MB.
  EXPECT_LT(after, before + 512 * 1024) << "grew from " << before << " to " << after << " bytes";
}

TEST_F(ViewWindowTest, PostsFromWorkerThreadsArriveInOrderOnTheWindowsThread) {
  constexpr int kFrames = 300;
  std::thread reader([this] {
    for (int i = 1; i <= kFrames; ++i) {
      view_->PostMessage(i % 2 ? WM_COMM_FRAME : WM_COMM_PRINT_FRAME, static_cast<WPARAM>(i));
    }
    view_->PostMessage(WM_COMMAND, ID_MODEM_STATUS_CHANGED);
  });
  std::thread pinger([this] { view_->PostMessage(WM_COMMAND, ID_RESET_SOCKET); });
  reader.join();
  pinger.join();
  ASSERT_TRUE(PumpUntil([&] { return view_->performed.size() == kFrames + 2; }));
  WPARAM expected = 1;
  for (const Performed& p : view_->performed) {
    EXPECT_EQ(p.thread, std::this_thread::get_id());
    if (p.call == ViewCall::OnDataFrame || p.call == ViewCall::CommReceivePrt) {
      EXPECT_EQ(p.arg, expected);
      EXPECT_EQ(p.call, expected % 2 ? ViewCall::OnDataFrame : ViewCall::CommReceivePrt);
      ++expected;
    }
  }
  EXPECT_EQ(view_->Count(ViewCall::UpdateTitle), 1);
  EXPECT_EQ(view_->Count(ViewCall::ResetSocket), 1);
}

TEST_F(ViewWindowTest, OnceTimerFiresOnceAndPeriodicTimerKeepsFiring) {
  // Armed from another thread, as the serial reader arms the capture time-out.
  std::thread([this] { view_->SetTimer(TIMER_CAPTURE_TIMEOUT, 5); }).join();
  view_->SetTimer(TIMER_POLL, 5);
  ASSERT_TRUE(PumpUntil([&] { return view_->Count(ViewCall::SendPollRequest) >= 5; }));
  view_->KillTimer(TIMER_POLL);
  EXPECT_EQ(view_->Count(ViewCall::OnCaptureTimeout), 1);
}

TEST_F(ViewWindowTest, HotKeyOfAStillIndicatorTypesOnceOnTheFirstTick) {
  doc_->IndicatorIndex = 2;
  doc_->StatusIndex = 0;
  view_->PostMessage(WM_HOTKEY, 2);
  ASSERT_TRUE(PumpUntil([&] { return view_->Count(ViewCall::TypeWedgeString) == 1; }));
  PumpFor(250);  // the timer is gone: no second typing
  EXPECT_EQ(view_->Count(ViewCall::TypeWedgeString), 1);
  EXPECT_EQ(view_->Count(ViewCall::StartSpeaking), 0);
}

}  // namespace
