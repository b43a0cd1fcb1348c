// The program is not at rest while a real message box or dialog runs its loop
// on the window system: the restart, the program checks and a stop from outside
// wait for it. Each is shown as the program shows it (no box hook) and closed
// from a timer that runs inside its loop.
#include "platform/core/at_rest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <iterator>
#include <string>

#include "platform/core/messagebox.h"
#include "platform/window/dialog.h"
#include "support/qt_test_main.h"
#include "support/scoped_env.h"

namespace {

constexpr DlgItem kItems[] = {{IDOK, DlgItemKind::DefPushButton, "OK", 20, 20, 50, 14}};
constexpr DialogTemplate kTemplate = {300, "Waiting", 90, 40, kItems, std::size(kItems)};

struct ModalCase {
  const char* name;
  // Shows the box or dialog and returns once it is closed.
  std::function<void()> show;
};
void PrintTo(const ModalCase& c, std::ostream* out) {
  *out << c.name;
}

class ModalLoops : public testing::TestWithParam<ModalCase> {};

TEST_P(ModalLoops, TheProgramIsNotAtRestWhileOneRuns) {
  tarvex::test::ScopedEnv env;
  // Someone is there to answer: the box is shown, not answered for nobody.
  env.Unset(kUnattendedVariable);
  ASSERT_TRUE(ProgramAtRest());
  bool shown = false;
  bool at_rest_inside = true;
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    shown = modal != nullptr;
    at_rest_inside = ProgramAtRest();
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
  });
  GetParam().show();
  EXPECT_TRUE(shown);
  EXPECT_FALSE(at_rest_inside);
  EXPECT_TRUE(ProgramAtRest());
}

INSTANTIATE_TEST_SUITE_P(
    AtRest, ModalLoops,
    testing::Values(ModalCase{"MessageBox",
                              [] { ShowMessageBox("Busy", "Tarvex", MB_OK | MB_ICONEXCLAMATION); }},
                    ModalCase{"Dialog",
                              [] {
                                CDialog dialog(kTemplate);
                                dialog.DoModal();
                              }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
