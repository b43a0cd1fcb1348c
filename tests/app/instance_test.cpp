// One copy per user: a second copy finds the lock taken, knocks on the running
// copy, and that copy comes forward only when an indicator window is open (its
// title then begins "Tarvex "). Two real processes of this test program.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <atomic>
#include <string>
#include <thread>

#include "app/tessmark_app.h"
#include "support/qt_test_main.h"
#include "support/temp_dir.h"

namespace {

class SingleInstance : public testing::Test {
 protected:
  QProcess* Start(const char* role, const char* title = "") {
    auto* p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARVEX_TEST_ROLE", role);
    env.insert("TARVEX_TEST_TITLE", title);
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_.path().string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p->setProcessEnvironment(env);
    p->start(QCoreApplication::applicationFilePath(), {});
    processes_.push_back(p);
    return p;
  }
  static std::string ReadLine(QProcess* p) {
    while (!p->canReadLine()) {
      if (!p->waitForReadyRead(15000)) return "(none, exit " + std::to_string(p->exitCode()) + ")";
    }
    return p->readLine().trimmed().toStdString();
  }
  int RunSecond() {
    QProcess* second = Start("second");
    EXPECT_TRUE(second->waitForFinished(15000));
    return second->exitCode();
  }
  void TearDown() override {
    for (QProcess* p : processes_) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(5000);
      }
      delete p;
    }
  }

  tarvex::test::TempDir runtime_;
  std::vector<QProcess*> processes_;
};

struct TitleCase {
  const char* title;
  bool comes_forward;
};

class SingleInstanceTitle : public SingleInstance, public testing::WithParamInterface<TitleCase> {};

TEST_P(SingleInstanceTitle, TheSecondCopyEndsAndTheFirstComesForwardByItsTitle) {
  QProcess* first = Start("first", GetParam().title);
  ASSERT_EQ(ReadLine(first), "ready");
  EXPECT_EQ(RunSecond(), 0);
  EXPECT_EQ(ReadLine(first), GetParam().comes_forward ? "visible=1" : "visible=0");
  ASSERT_TRUE(first->waitForFinished(15000));
  EXPECT_EQ(first->exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Instance, SingleInstanceTitle,
                         testing::Values(TitleCase{"Tarvex - IND1", true},
                                         TitleCase{"Tarvex", false},
                                         TitleCase{"Tarvexx - IND1", false},
                                         TitleCase{"tarvex - IND1", false}));

TEST_F(SingleInstance, TheLockGoesWithTheProcessAndALeftOverChannelIsReplaced) {
  QProcess* crashed = Start("first", "Tarvex - IND1");
  ASSERT_EQ(ReadLine(crashed), "ready");
  ::kill(static_cast<pid_t>(crashed->processId()), SIGKILL);  // leaves its channel file behind
  ASSERT_TRUE(crashed->waitForFinished(5000));

  QProcess* next = Start("first", "Tarvex - IND1");
  ASSERT_EQ(ReadLine(next), "ready") << "a new copy takes the lock and the channel";
  EXPECT_EQ(RunSecond(), 0);
  EXPECT_EQ(ReadLine(next), "visible=1");
}

TEST_F(SingleInstance, WithoutARunningCopyTheLockIsFree) {
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime_.path().string()));
  BOOL exists = TRUE;
  HANDLE lock = CreateInstanceMutex(AppName, &exists);
  EXPECT_NE(lock, nullptr);
  EXPECT_FALSE(exists);
  BOOL again_exists = FALSE;
  EXPECT_EQ(CreateInstanceMutex(AppName, &again_exists), nullptr) << "held by this process";
  EXPECT_TRUE(again_exists);
  CloseInstanceMutex(lock);
  qunsetenv("XDG_RUNTIME_DIR");
}

// A second start while a start-up message box waits for its answer: the box
// comes forward, never the half-built windows behind it.
TEST_F(SingleInstance, AKnockDuringAMessageBoxBringsTheBoxForward) {
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime_.path().string()));
  auto* system = tarvex::test::TestWindowSystem();
  bool windows_raised = false;
  ASSERT_TRUE(system->ListenForKnocks("TarvexBoxTest", [&] { windows_raised = true; }));
  QMessageBox box(QMessageBox::Warning, "Tarvex", "Archive Error [...]", QMessageBox::Ok);
  std::atomic<int> answered{-1};
  std::thread second;
  QTimer::singleShot(0, [&] {
    second = std::thread([&] { answered = system->KnockOnRunningCopy("TarvexBoxTest") ? 1 : 0; });
  });
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (answered >= 0) box.done(QMessageBox::Ok);
  });
  poll.start(10);
  // Tied to the box, so the guard goes with it and never fires into a later test.
  QTimer::singleShot(15000, &box, [&] { box.done(QMessageBox::Cancel); });
  EXPECT_EQ(box.exec(), QMessageBox::Ok);
  second.join();
  EXPECT_EQ(answered.load(), 1);
  EXPECT_FALSE(windows_raised);
  system->ListenForKnocks("TarvexBoxTest", nullptr);
  qunsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
