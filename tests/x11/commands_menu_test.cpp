// The Commands menu of an indicator window on a real X display: items for
// commands the profile lacks are greyed, the rest offered. Saves a screenshot
// of the open menu in the test output folder.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "app/tessmarkview.h"
#include "indicator/tessmarkdoc.h"
#include "platform/window/doctemplate.h"
#include "platform/window/frame.h"
#include "platform/window/winapp.h"
#include "support/event_loop.h"
#include "support/qt_test_main.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using tarvex::test::PumpFor;
using tarvex::test::PumpUntil;
using tarvex::test::TestWindowSystem;

// A document that does not start communications; its profile has commands
// 1 to 6 (units to custom 2) and nothing else.
class NoZeroDoc : public CTessmarkDoc {
 public:
  BOOL OnNewDocument() override {
    SetTitle("Scale 1  COM1 - 9600,N,8,1");
    for (int n = 1; n <= 6; ++n) {
      ProfileBlock.Commands[n][0] = 'C';
      ProfileBlock.CommandLen[n] = 1;
    }
    return TRUE;
  }
};

// The actions of a menu by their text, sub-menus included.
void Collect(QMenu* menu, std::map<std::string, QAction*>& out) {
  for (QAction* a : menu->actions()) {
    out[a->text().toStdString()] = a;
    if (a->menu()) Collect(a->menu(), out);
  }
}

TEST(CommandsMenu, GreysTheItemsTheProfileHasNoCommandFor) {
  tarvex::test::TempDir appdata;
  ::setenv("TARVEX_COMMON_APPDATA", appdata.path().c_str(), 1);
  CWinApp app;
  app.AddDocTemplate(new CMultiDocTemplate(129, RUNTIME_CLASS_DOC(NoZeroDoc),
                                           RUNTIME_CLASS_FRAME(CMDIChildWnd),
                                           RUNTIME_CLASS_VIEW(CTessmarkView)));
  auto* frame = new CMDIFrameWnd;
  ASSERT_TRUE(frame->LoadFrame(128));
  app.m_pMainWnd = frame;
  CDocument* doc = app.GetFirstDocTemplate()->OpenDocumentFile(nullptr);
  ASSERT_NE(doc, nullptr);
  frame->ShowWindow(SW_SHOW);
  auto* window = qobject_cast<QMainWindow*>(TestWindowSystem()->WidgetOf(frame));
  ASSERT_NE(window, nullptr);
  window->resize(640, 420);
  window->move(0, 0);
  PumpFor(200);

  QMenu* commands = nullptr;
  for (QAction* a : window->menuBar()->actions()) {
    if (a->text() == "&Commands") commands = a->menu();
  }
  ASSERT_NE(commands, nullptr) << "the indicator window's menu is on the bar";
  window->menuBar()->setActiveAction(commands->menuAction());
  ASSERT_TRUE(PumpUntil([&] { return commands->isVisible(); }));
  std::map<std::string, QAction*> items;
  Collect(commands, items);
  // The Custom sub-menu answers when it opens too.
  QMenu* custom = items.at("&Custom")->menu();
  custom->popup(commands->mapToGlobal(commands->actionGeometry(items.at("&Custom")).topRight()));
  ASSERT_TRUE(PumpUntil([&] { return custom->isVisible(); }));
  PumpFor(300);

  EXPECT_FALSE(items.at("&Zero")->isEnabled());
  EXPECT_TRUE(items.at("&Units")->isEnabled());
  EXPECT_TRUE(items.at("&Net")->isEnabled());
  EXPECT_TRUE(items.at("Command &2")->isEnabled());
  EXPECT_FALSE(items.at("Command &3")->isEnabled());
  EXPECT_FALSE(items.at("Command 1&0")->isEnabled());

  const fs::path out = fs::path(TARVEX_BINARY_DIR) / "test-output" / "commands_menu.png";
  fs::create_directories(out.parent_path());
  const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 640, 420);
  EXPECT_TRUE(shot.save(QString::fromStdString(out.string()), "PNG")) << out;
  std::printf("screenshot: %s\n", out.c_str());

  custom->hide();
  commands->hide();
  app.CloseAllDocuments(FALSE);
  frame->DestroyWindow();
  app.m_pMainWnd = nullptr;
  ::unsetenv("TARVEX_COMMON_APPDATA");
}

}  // namespace
