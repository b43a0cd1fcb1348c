// Every question the program asks, with nobody at the display
// (TARVEX_UNATTENDED=1) and the real window system's boxes: none is put up, each
// takes the answer that changes nothing, says so on standard error, and what the
// question was about is still there afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/mainfrm.h"
#include "app/tessmark_app.h"
#include "data_folder.h"
#include "dialog_driver.h"
#include "dialogs/profdlg.h"
#include "resources/dialog_templates.h"
#include "settings/devprofile.h"
#include "settings/settings_file.h"
#include "support/main_frame_fixture.h"
#include "support/scoped_env.h"

namespace tarvex::test {
namespace {

namespace fs = std::filesystem;

class UnattendedQuestions : public MainFrameFixture<CTessmarkApp> {
 protected:
  void SetUp() override {
    env_.Set("TARVEX_UNATTENDED", "1");
    ASSERT_NO_FATAL_FAILURE(CreateMainFrame());
    frame_->TrayIconShown = TRUE;
    frame_->ShowWindow(SW_SHOW);
    // A box that went up anyway would wait for ever: it is noted and closed.
    connect_ = QObject::connect(&watch_, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        shown_.push_back(box->text().toStdString());
        box->reject();
      }
    });
    watch_.start(5);
  }
  void TearDown() override {
    watch_.stop();
    MainFrameFixture::TearDown();
  }

 public:
  fs::path ProfileFile() const { return data_ / "DevProfiles" / "Default.DDE_Prof"; }
  void SaveDefaultProfile() {
    fs::create_directories(data_ / "DevProfiles");
    CDevProfile profile;
    profile.Id = "Default";
    ASSERT_EQ(StoreSettingsFile(CDevProfile::FileName("Default"),
                                [&](CArchive& ar) { profile.Serialize(ar); })
                  .step,
              SettingsFileResult::Done);
  }
  CMainFrame* Frame() { return frame_; }
  CTessmarkApp& App() { return app_; }

  ScopedEnv env_;
  ScopedDataFolder data_;
  QTimer watch_;
  QMetaObject::Connection connect_;
  std::vector<std::string> shown_;
};

struct QuestionCase {
  const char* name;
  const char* asks;  // the question's first line
  std::function<void(UnattendedQuestions&)> before;
  std::function<void(UnattendedQuestions&)> ask;
  std::function<void(UnattendedQuestions&)> nothing_changed;
};

void PrintTo(const QuestionCase& c, std::ostream* os) {
  *os << c.name;
}

void Command(UnattendedQuestions& t, UINT command) {
  t.Frame()->SendMessage(WM_COMMAND, command);
}

const QuestionCase kQuestions[] = {
    {"ExitTarvex", "Exit Tarvex?", [](UnattendedQuestions&) {},
     [](UnattendedQuestions& t) { t.Frame()->SendMessage(WM_CLOSE); },
     [](UnattendedQuestions& t) {
       // The program goes on: its main window and tray icon stay.
       EXPECT_EQ(t.App().m_pMainWnd, t.Frame());
       EXPECT_TRUE(t.Frame()->TrayIconShown);
     }},
    {"DeleteProfile", "Are you sure you want to delete the profile: Default?",
     [](UnattendedQuestions& t) { ASSERT_NO_FATAL_FAILURE(t.SaveDefaultProfile()); },
     [](UnattendedQuestions&) {
       CDevProfile profile;
       profile.Id = "Default";
       CProfDlg dialog(&profile);
       const INT_PTR result = RunDialog(dialog, [](QDialog* box) {
         Click(box, IDC_PROF_DELETE);
         // The dialog stays open after No, as it does for a user.
         EXPECT_TRUE(box->isVisible());
         Click(box, IDCANCEL);
       });
       EXPECT_EQ(result, IDCANCEL);
       EXPECT_EQ(profile.Id, "Default");
     },
     [](UnattendedQuestions& t) { EXPECT_TRUE(fs::exists(t.ProfileFile())); }},
    {"RepairDatabase", "Repair Database?", [](UnattendedQuestions&) {},
     [](UnattendedQuestions& t) { Command(t, ID_REPAIR_DATABASE); }, [](UnattendedQuestions&) {}},
    {"CompactDatabase", "Compact Database?", [](UnattendedQuestions&) {},
     [](UnattendedQuestions& t) { Command(t, ID_COMPACT_DATABASE); }, [](UnattendedQuestions&) {}},
    // No to the first question: the second ("Are you sure ...") is never asked.
    {"EraseTransactions", "Erase Transaction Table?", [](UnattendedQuestions&) {},
     [](UnattendedQuestions& t) { Command(t, ID_ERASE_TRANSACTIONS); },
     [](UnattendedQuestions&) {}},
};

class EachQuestion : public UnattendedQuestions,
                     public testing::WithParamInterface<QuestionCase> {};

TEST_P(EachQuestion, TakesTheAnswerThatChangesNothingAndSaysSo) {
  const QuestionCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(c.before(*this));
  testing::internal::CaptureStderr();
  c.ask(*this);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(shown_.empty()) << "a box waited on the display: " << shown_.front();
  const std::string question = std::string("[Tarvex] ") + c.asks;
  EXPECT_EQ(err.rfind(question, 0), 0u) << err;
  EXPECT_NE(err.find("\n[Tarvex] answered No, which changes nothing: nobody is there to answer\n"),
            std::string::npos)
      << err;
  // One question, one answer: nothing asked on after it.
  EXPECT_EQ(err.find("[Tarvex]", question.size()), err.find("[Tarvex] answered")) << err;
  EXPECT_EQ(err.find("[Tarvex]", err.find("[Tarvex] answered") + 1), std::string::npos) << err;
  c.nothing_changed(*this);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, EachQuestion, testing::ValuesIn(kQuestions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvex::test
