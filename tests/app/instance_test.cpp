// One copy per user: a second copy finds the lock taken, knocks on the running
// copy, and that copy comes forward only when an indicator window is open (its
// title then begins "Tarvex "). Two real processes of this test program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "app/tessmark_app.h"
#include "platform/core/system_error.h"
#include "support/message_box_recorder.h"
#include "support/qt_test_main.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

// Starts further copies of this test program. Each copy reads its role from TARVEX_TEST_ROLE and
// its frame title from TARVEX_TEST_TITLE, uses the per-test runtime folder for the lock and
// channel, and runs on the offscreen platform. Every process started is kept so TearDown can end
// it.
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
  // Waits up to 15 s for each chunk of output. On a timeout it returns a marker that carries the
  // exit code, so a failed comparison shows how the child ended.
  static std::string ReadLine(QProcess* p) {
    while (!p->canReadLine()) {
      if (!p->waitForReadyRead(15000)) return "(none, exit " + std::to_string(p->exitCode()) + ")";
    }
    return p->readLine().trimmed().toStdString();
  }
  // The second copy exits with 0 only when the running copy answered its knock.
  int RunSecond() {
    QProcess* second = Start("second");
    EXPECT_TRUE(second->waitForFinished(15000));
    return second->exitCode();
  }
  void TearDown() override {
    // Kills any copy still running, for example after a failed assertion, and waits up to 5 s
    // before freeing it.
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

void PrintTo(const TitleCase& c, std::ostream* os) {
  *os << "title \"" << c.title << '"';
}

class SingleInstanceTitle : public SingleInstance, public testing::WithParamInterface<TitleCase> {};

TEST_P(SingleInstanceTitle, TheSecondCopyEndsAndTheFirstComesForwardByItsTitle) {
  // "ready" means the first copy holds the lock and listens. After the knock it reports whether
  // its hidden frame was shown. Only "Tarvex - IND1" begins with "Tarvex " including the space:
  // plain "Tarvex" lacks the space, "Tarvexx" has another letter, and "tarvex" differs in case, so
  // those frames stay hidden.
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
  // SIGKILL gives the copy no chance to clean up, so its channel file stays; the lock ends with
  // the process. The next first copy reaching "ready" shows it took the lock and replaced the
  // channel, and its answer to a knock proves the new channel works.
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
  // Runs in this process. The first call takes the lock and reports no other copy; a second call
  // from the same process gets null and is told the lock exists.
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

// The lock lives in a folder only this user can reach; whatever another user
// could have planted in the way is refused, and nothing is made through it.
struct PlantCase {
  // A plant function returns false when this user cannot set up the case, for example when it
  // lacks permission for chown, and the test is then skipped.
  const char* name;
  // Plants something under the lock folder's or the lock's name; false to skip.
  bool (*plant)(const std::string& folder, const std::string& elsewhere);
  const char* why;  // part of the reason given
  int error = 0;    // or, when set, the system's message for it in the user's language
};

class InstanceLockPlant : public testing::TestWithParam<PlantCase> {
 protected:
  void SetUp() override {
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime_.path().string()));
  }
  void TearDown() override { qunsetenv("XDG_RUNTIME_DIR"); }
  tarvex::test::TempDir runtime_;
  tarvex::test::TempDir elsewhere_;
};

TEST_P(InstanceLockPlant, IsRefusedAndSaid) {
  // The lock folder is tarvex-<uid> in the runtime folder; elsewhere is a target outside it. A
  // refused plant must give a null lock without being taken for another running copy. The reason
  // must contain the case's text or, for LockLinkedElsewhere, the system's text for ELOOP. The
  // last two checks make sure no lock file or folder appeared at the link target.
  const std::string folder = runtime_.folder() + "tarvex-" + std::to_string(getuid());
  const std::string elsewhere = elsewhere_.folder() + "target";
  if (!GetParam().plant(folder, elsewhere)) GTEST_SKIP() << "cannot plant as this user";
  BOOL exists = TRUE;
  CString why;
  HANDLE lock = CreateInstanceMutex(AppName, &exists, &why);
  EXPECT_EQ(lock, nullptr);
  CloseInstanceMutex(lock);
  EXPECT_FALSE(exists);
  const std::string expected =
      GetParam().error ? ErrnoText(GetParam().error).str() : GetParam().why;
  EXPECT_NE(why.str().find(expected), std::string::npos) << why.c_str();
  EXPECT_FALSE(std::filesystem::exists(elsewhere + "/Tarvex.lock")) << "made through a link";
  EXPECT_FALSE(std::filesystem::is_regular_file(elsewhere)) << "made through a link";
}

// The folder is made with 0700 and then set to the exact mode with chmod, because mkdir's mode is
// reduced by the umask and could not give bits such as 01777.
bool MakeFolder(const std::string& folder, mode_t mode) {
  return ::mkdir(folder.c_str(), 0700) == 0 && ::chmod(folder.c_str(), mode) == 0;
}

INSTANTIATE_TEST_SUITE_P(
    Instance, InstanceLockPlant,
    testing::Values(PlantCase{"FolderLinkedElsewhere",
                              [](const std::string& folder, const std::string& elsewhere) {
                                return MakeFolder(elsewhere, 0700) &&
                                       ::symlink(elsewhere.c_str(), folder.c_str()) == 0;
                              },
                              "is not a private folder"},
                    PlantCase{"LockLinkedElsewhere",
                              [](const std::string& folder, const std::string& elsewhere) {
                                return MakeFolder(folder, 0700) &&
                                       ::symlink(elsewhere.c_str(),
                                                 (folder + "/Tarvex.lock").c_str()) == 0;
                              },
                              "", ELOOP},
                    PlantCase{"WorldWritableFolder",
                              [](const std::string& folder, const std::string&) {
                                return MakeFolder(folder, 01777);
                              },
                              "is not a private folder"},
                    PlantCase{"FolderOfAnotherUser",
                              [](const std::string& folder, const std::string&) {
                                return MakeFolder(folder, 0700) &&
                                       ::chown(folder.c_str(), 65534, 65534) == 0;
                              },
                              "is not a private folder"},
                    PlantCase{"PipeAsLock",
                              [](const std::string& folder, const std::string&) {
                                return MakeFolder(folder, 0700) &&
                                       ::mkfifo((folder + "/Tarvex.lock").c_str(), 0600) == 0;
                              },
                              "it is no plain file"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SingleInstance, TheLockFolderIsPrivateAndWithoutARuntimeFolderLivesInTheStateFolder) {
  tarvex::test::ScopedEnv env;
  // lstat does not follow links, so it proves the folder itself is a real directory with mode
  // 0700. Without a runtime folder, the lock folder moves to <state>/tarvex/tarvex-<uid>/.
  env.Set("XDG_RUNTIME_DIR", runtime_.path().string());
  CString why;
  const std::string folder = InstanceFolder(&why).str();
  EXPECT_EQ(folder, runtime_.folder() + "tarvex-" + std::to_string(getuid()) + "/");
  struct stat st {};
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  env.Unset("XDG_RUNTIME_DIR");
  tarvex::test::TempDir state;
  env.Set("XDG_STATE_HOME", state.path().string());
  EXPECT_EQ(InstanceFolder(&why).str(),
            state.folder() + "tarvex/tarvex-" + std::to_string(getuid()) + "/");
}

// A copy that holds the lock but does not answer (here: this process, which
// listens for nobody), or a lock that cannot be used: the program says why it
// ends instead of ending without a word.
TEST_F(SingleInstance, ASecondCopyThatCannotBringTheFirstForwardSaysWhyItEnds) {
  // This process holds the lock but listens for no knocks, so InitInstance must fail and explain
  // why in exactly one box.
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime_.path().string()));
  BOOL exists = FALSE;
  HANDLE held = CreateInstanceMutex(AppName, &exists);
  ASSERT_NE(held, nullptr);
  {
    tarvex::test::MessageBoxRecorder boxes(IDOK);
    CTessmarkApp app;
    EXPECT_FALSE(app.InitInstance());
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.calls()[0].text,
              "Another copy of Tarvex is running but does not answer; this copy ends.");
    app.ExitInstance();
  }
  CloseInstanceMutex(held);

  const std::string folder = runtime_.folder() + "tarvex-" + std::to_string(getuid());
  // Mode 0777 makes the folder that now exists non-private, so the next start gives the
  // private-folder reason instead.
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  {
    tarvex::test::MessageBoxRecorder boxes(IDOK);
    CTessmarkApp app;
    EXPECT_FALSE(app.InitInstance());
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.calls()[0].text.str(),
              "Tarvex cannot make sure it runs only once (" + folder +
                  " is not a private folder of this user); this copy ends.");
    app.ExitInstance();
  }
  qunsetenv("XDG_RUNTIME_DIR");
}

// A second start while a start-up message box waits for its answer: the box
// comes forward, never the half-built windows behind it.
TEST_F(SingleInstance, AKnockDuringAMessageBoxBringsTheBoxForward) {
  // Listens under its own name so nothing the application uses is touched. The knock runs on a
  // thread because it waits for an answer that this thread gives only while box.exec() runs its
  // loop. The poll closes the box with Ok once the knock has been answered. A false windows_raised
  // means the raise callback was never called while the box was up. Passing nullptr at the end
  // stops the listening.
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
