// Counting sample: the piece weight typed, or weighed from a live indicator on
// a pseudo-terminal while the sample box is up.
#include "dialogs/sampledlg.h"

#include <gtest/gtest.h>

#include "app/tessmarkview.h"
#include "dialog_driver.h"
#include "indicator/comm.h"
#include "indicator/tessmarkdoc.h"
#include "resources/dialog_templates.h"
#include "settings/devprofile.h"
#include "support/event_loop.h"
#include "support/indicator_simulator.h"
#include "support/message_box_recorder.h"
#include "support/pty_pair.h"
#include "support/qt_test_main.h"

namespace tarvex::test {
namespace {

// The document reads a simulated indicator over a pseudo-terminal and feeds the open sample
// dialog. Pressing Sample with 10 pieces while the scale reads 25 lb gives a piece weight of 25 /
// 10 = 2.5 lb.
TEST(CountingSample, WeighsTheSampleWithTheLiveWeightOfTheIndicator) {
  // The common application-data folder is pointed at a fresh temporary folder, so anything the
  // document writes there stays out of a shared location.
  TempDir data;
  ::setenv("TARVEX_COMMON_APPDATA", data.path().c_str(), 1);
  PtyPair pty;
  CTessmarkDoc doc;
  CTessmarkView view;
  view.SetHost(TestWindowSystem());
  // The document needs its view attached before communications start, and it is detached again at
  // the end of the test.
  doc.AddView(&view);
  CDevProfile profile;  // the built-in profile, whose layout the simulator writes
  profile.Compile(doc.ProfileBlock);
  doc.Settings.Port = pty.slave_path().c_str();
  doc.Settings.CountingOn = 1;
  // Communications must be running on the slave side before the simulator starts writing frames to
  // the master side.
  ASSERT_TRUE(doc.StartCommunications());
  IndicatorSimulator sim(pty.master());

  CSampleDlg dialog;
  dialog.SampleSize = 100;
  dialog.PieceWeight = CWtVal(0.5, UnitPound);
  dialog.DisplayUnit = UnitPound;
  // Registering the dialog with the document lets live readings reach dialog.CurrentWeight, which
  // the hook below waits on. It is cleared again before the dialog goes away.
  doc.SampleDlg = &dialog;

  std::vector<CString> texts;
  // The indicator runs while the sample box is up: the sample goes on the scale then.
  auto previous = SetMessageBoxHook([&](const MessageBoxCall& call) {
    // Every box text is recorded, so the test can later check that only the placement prompt
    // appeared.
    texts.push_back(call.text);
    if (call.text.Find("Place the sample") >= 0) {
      // The simulator starts only when the placement prompt is shown, so the dialog can have seen
      // no weight before the user is asked to load the scale.
      sim.Start({WeightFrame({}, 25, 'l')}, 100, 0);
      // The event loop is pumped inside the box until the reading arrives. If the box answered at
      // once, Sample would divide a stale zero weight.
      EXPECT_TRUE(PumpUntil([&] { return dialog.CurrentWeight.Value == 25.0; }))
          << dialog.CurrentWeight.Value;
    }
    return IDOK;
  });
  INT_PTR result = RunDialog(dialog, [](QDialog* box) {
    EXPECT_EQ(box->windowTitle().toStdString(), "Tarvex Sample");
    EXPECT_EQ(Text(box, IDC_SAMPLE_SIZE), "100");
    EXPECT_EQ(Text(box, IDC_SAMPLE_PIECE_WEIGHT), "0.5");
    EXPECT_EQ(Text(box, IDC_SAMPLE_UNIT), "LB");
    // The size is changed to 10 before Sample is clicked, so the division uses the typed size and
    // not the preset 100.
    Type(box, IDC_SAMPLE_SIZE, "10");
    Click(box, IDC_SAMPLE_TAKE);
    EXPECT_EQ(Text(box, IDC_SAMPLE_PIECE_WEIGHT), "2.5");
    EXPECT_EQ(Text(box, IDC_SAMPLE_UNIT), "LB");
    SaveDialogPicture(box, "dialog_counting_sample.png");
    Click(box, IDOK);
  });
  SetMessageBoxHook(previous);
  // The simulator is stopped before the document's comm object is deleted, and the dialog is
  // unregistered, so no reading reaches a closed dialog.
  sim.Stop();
  doc.SampleDlg = nullptr;
  delete doc.Comm;
  doc.Comm = nullptr;
  doc.RemoveView(&view);
  TestWindowSystem()->WindowGone(&view);

  EXPECT_EQ(result, IDOK);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(dialog.SampleSize, 10);
  EXPECT_DOUBLE_EQ(dialog.PieceWeight.Value, 2.5);
  EXPECT_EQ(dialog.PieceWeight.Unit, UnitPound);
}

// Each case gives the live weight, the display unit and the typed size. It also gives the expected
// piece-weight text and the box texts in the order they appear.
struct SampleCase {
  const char* name;
  double live;  // pounds
  BYTE display_unit;
  const char* size;
  const char* shown;  // the piece-weight edit after "Sample"
  std::vector<const char*> messages;
};

class SampleButton : public testing::TestWithParam<SampleCase> {};

// The piece weight starts at 7 lb, so an edit still showing "7" means Sample left it alone. The
// live weight is set directly, with no indicator involved.
TEST_P(SampleButton, DividesTheLiveWeightOrSaysWhyNot) {
  const SampleCase& c = GetParam();
  MessageBoxRecorder boxes;
  CSampleDlg dialog;
  dialog.PieceWeight = CWtVal(7.0, UnitPound);
  dialog.DisplayUnit = c.display_unit;
  dialog.CurrentWeight = CWtVal(c.live, UnitPound);
  RunDialog(dialog, [&](QDialog* box) {
    Type(box, IDC_SAMPLE_SIZE, c.size);
    Click(box, IDC_SAMPLE_TAKE);
    EXPECT_EQ(Text(box, IDC_SAMPLE_PIECE_WEIGHT), c.shown);
    // Cancel is used because only the edit text after Sample matters here, not what the dialog
    // returns.
    Click(box, IDCANCEL);
  });
  std::vector<std::string> seen;
  for (const auto& call : boxes.calls()) seen.push_back(call.text.str());
  std::vector<std::string> expected(c.messages.begin(), c.messages.end());
  EXPECT_EQ(seen, expected);
}

const char kPlace[] = "Place the sample items on the scale\r\n\nAllow motion to settle.";

// With 1 lb on 1 piece, the edit shows 1 lb in kilograms, 0.453592. With 5 lb and size -5, it
// shows -1. A size of zero or a non-number is refused before the prompt. An empty scale gets the
// prompt, then a refusal.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, SampleButton,
    testing::Values(
        SampleCase{"ShownInTheDisplayUnit", 1.0, UnitKilogram, "1", "0.453592", {kPlace}},
        SampleCase{"NegativeSizeGivesANegativeWeight", 5.0, UnitPound, "-5", "-1", {kPlace}},
        SampleCase{"ZeroSize", 5.0, UnitPound, "0", "7", {"Invalid sample size"}},
        SampleCase{"NoNumber", 5.0, UnitPound, "ten", "7", {"Invalid sample size"}},
        SampleCase{"EmptyScale", 0.0, UnitPound, "10", "7", {kPlace, "Weight is zero"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The typed weight is taken in the chosen unit with no conversion: "3" with KG gives 3 kg, not 3
// lb converted.
TEST(CountingSample, OkTakesTheTypedNumberInTheChosenUnit) {
  CSampleDlg dialog;
  dialog.SampleSize = 5;
  dialog.PieceWeight = CWtVal(1.0, UnitPound);
  dialog.DisplayUnit = UnitPound;
  INT_PTR result = RunDialog(dialog, [](QDialog* box) {
    Type(box, IDC_SAMPLE_PIECE_WEIGHT, "3");
    ChooseText(box, IDC_SAMPLE_UNIT, "KG");
    Type(box, IDC_SAMPLE_SIZE, "12");
    Click(box, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(dialog.SampleSize, 12);
  EXPECT_EQ(dialog.DisplayUnit, UnitKilogram);
  EXPECT_DOUBLE_EQ(dialog.PieceWeight.Value, 3.0);
  EXPECT_EQ(dialog.PieceWeight.Unit, UnitKilogram);
}

}  // namespace
}  // namespace tarvex::test
