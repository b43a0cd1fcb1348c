// The About box on real widgets: what it shows, and that its web-link button
// hands the maker's address to the desktop (a fake xdg-open on PATH) while
// the box stays open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "app/aboutdlg.h"
#include "support/fake_program.h"
#include "support/message_box_recorder.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

// Looks up a control by its object name, which is the decimal dialog id, so the test reaches
// widgets the way the dialog code addresses them; it returns null when no child of type W has that
// name.
template <class W>
W* Item(QDialog* box, UINT id) {
  return box->findChild<W*>(QString::number(id));
}

// The zero-delay timer fires only once DoModal's event loop is running, so act sees the box as the
// active modal widget; act must close the box or DoModal never returns, and a failed ASSERT leaves
// only the lambda.
INT_PTR RunAbout(CAboutDlg& dialog, const std::function<void(QDialog*)>& act) {
  QTimer::singleShot(0, [act] {
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    act(box);
  });
  return dialog.DoModal();
}

class AboutBox : public testing::Test {
 protected:
  // PATH and every XDG folder point into the empty temp folder and BROWSER is unset, so a link can
  // reach the desktop only through a program a test places in bin.
  void SetUp() override {
    env_.Set("PATH", (dir_ / "bin").string());
    env_.Set("XDG_CONFIG_HOME", (dir_ / "config").string());
    env_.Set("XDG_CONFIG_DIRS", (dir_ / "etc-xdg").string());
    env_.Set("XDG_DATA_HOME", (dir_ / "data").string());
    env_.Set("XDG_DATA_DIRS", (dir_ / "share").string());
    env_.Unset("BROWSER");
  }
  tarvex::test::TempDir dir_;
  tarvex::test::ScopedEnv env_;
  tarvex::test::MessageBoxRecorder boxes_;
};

TEST_F(AboutBox, ShowsVersionAndMakerAndOpensTheAddress) {
  // Exit code 0; opened is passed to FakeProgramArguments later to read back what the fake was
  // called with.
  const auto opened = tarvex::test::MakeFakeProgram(dir_ / "bin", "xdg-open", 0);
  CAboutDlg dialog;
  INT_PTR result = RunAbout(dialog, [&](QDialog* box) {
    EXPECT_EQ(box->windowTitle().toStdString(), "About Tarvex");
    ASSERT_NE(Item<QLabel>(box, IDC_ABOUT_VERSION), nullptr);
    EXPECT_EQ(Item<QLabel>(box, IDC_ABOUT_VERSION)->text().toStdString(),
              "Version 2.30.1\nCompiled May 24 2017 09:31:41");
    // The dialog's own VersionText member must be the same control that GetDlgItem finds by id.
    EXPECT_EQ(dialog.VersionText, dialog.GetDlgItem(IDC_ABOUT_VERSION));
    QPushButton* link = Item<QPushButton>(box, IDC_ABOUT_WEB_LINK);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text().toStdString(), MakerWebAddress);
    link->click();
    // Exactly the address followed by one newline means xdg-open got the address as its only
    // argument.
    EXPECT_EQ(tarvex::test::FakeProgramArguments(opened), std::string(MakerWebAddress) + "\n");
    EXPECT_TRUE(box->isVisible()) << "the box stays open after the link";
    Item<QPushButton>(box, IDOK)->click();
  });
  EXPECT_EQ(result, IDOK);
}

TEST_F(AboutBox, ALinkThatCannotOpenSaysNothing) {
  // With PATH empty and BROWSER unset, the click has nothing to run; the test then checks that no
  // message box reports it.
  CAboutDlg dialog;  // no opener, no browser anywhere
  INT_PTR result = RunAbout(dialog, [&](QDialog* box) {
    Item<QPushButton>(box, IDC_ABOUT_WEB_LINK)->click();
    EXPECT_TRUE(box->isVisible());
    box->reject();
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(boxes_.calls().empty());
}

}  // namespace
