// Capture settings: every edit to its own field and back, rows read as leading numbers.
#include "dialogs/capturedlg.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPoint>
#include <QRect>

#include "dialog_driver.h"
#include "resources/dialog_templates.h"

namespace tarvex::test {
namespace {

TEST(CaptureSettingsDialog, ShowsTheDefaultsAndTakesEveryEditBackOnOk) {
  CCaptureSettings settings;
  CCaptureDlg dialog(&settings);
  INT_PTR result = RunDialog(dialog, [](QDialog* box) {
    EXPECT_EQ(box->windowTitle().toStdString(), "Capture Settings");
    EXPECT_EQ(Text(box, IDC_CAP_STABLE_ROW), "5");
    EXPECT_EQ(Text(box, IDC_CAP_STABLE_WEIGHT), "A");
    EXPECT_EQ(Text(box, IDC_CAP_STABLE_DATE), "B");
    EXPECT_EQ(Text(box, IDC_CAP_TIMED_WEIGHT), "C");
    EXPECT_EQ(Text(box, IDC_CAP_TIMED_DATE), "D");
    EXPECT_EQ(Text(box, IDC_CAP_PRINT_DATE), "E");
    EXPECT_EQ(Text(box, IDC_CAP_ITEMS[0]), "F");
    EXPECT_EQ(Text(box, IDC_CAP_ITEMS[19]), "Y");
    EXPECT_EQ(Text(box, IDC_CAP_STABLE_PLATFORM[2]), "");
    Type(box, IDC_CAP_STABLE_ROW, "12ab");
    Type(box, IDC_CAP_TIMED_ROW, "rows");
    Type(box, IDC_CAP_PRINT_ROW, "7");
    Type(box, IDC_CAP_STABLE_WEIGHT, "Gross");
    Type(box, IDC_CAP_TIMED_DATE, "");
    Type(box, 1276, "Z20");  // the twentieth item edit
    Type(box, 1056, "K11");  // the eleventh
    Type(box, IDC_CAP_STABLE_PLATFORM[0], "P1");
    Type(box, IDC_CAP_TIMED_PLATFORM[2], "Q3");
    SaveDialogPicture(box, "dialog_capture_settings.png");
    Click(box, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(settings.StableStartRow, 12);
  EXPECT_EQ(settings.TimedStartRow, 0);
  EXPECT_EQ(settings.PrintStartRow, 7);
  EXPECT_EQ(settings.StableWeightColumn, "Gross");
  EXPECT_EQ(settings.TimedDateTimeColumn, "");
  EXPECT_EQ(settings.ItemColumns[19], "Z20");
  EXPECT_EQ(settings.ItemColumns[10], "K11");
  EXPECT_EQ(settings.ItemColumns[11], "Q");
  EXPECT_EQ(settings.StablePlatformColumns[0], "P1");
  EXPECT_EQ(settings.TimedPlatformColumns[2], "Q3");
  EXPECT_EQ(settings.TimedPlatformColumns[0], "");

  // The round trip: what was saved shows again, and OK unchanged keeps it byte for byte.
  const auto before = StoredBytes([&](CArchive& ar) { settings.Serialize(ar); });
  CCaptureDlg again(&settings);
  RunDialog(again, [](QDialog* box) {
    EXPECT_EQ(Text(box, IDC_CAP_ITEMS[19]), "Z20");
    EXPECT_EQ(Text(box, IDC_CAP_TIMED_PLATFORM[2]), "Q3");
    Click(box, IDOK);
  });
  EXPECT_EQ(StoredBytes([&](CArchive& ar) { settings.Serialize(ar); }), before);
}

// The whole text stands in its edit, first character to last, as the user left
// it after typing: an edit too narrow scrolls its start out of sight.
bool ShowsWholeText(QLineEdit* edit) {
  edit->setCursorPosition(static_cast<int>(edit->text().size()));
  const QRect inside = edit->contentsRect();
  const int first_shown = edit->cursorPositionAt(QPoint(inside.left() + 1, inside.center().y()));
  const int last_shown = edit->cursorPositionAt(QPoint(inside.right() - 1, inside.center().y()));
  return first_shown == 0 && last_shown == edit->text().size();
}

// An item column names a column, or a column and the fixed text it gets
// ("Site=North"); each of the 20 edits shows one whole.
TEST(CaptureSettingsDialog, EveryItemEditShowsAColumnWithItsFixedText) {
  CCaptureSettings settings;
  for (CString& item : settings.ItemColumns) item = "Site=North";
  settings.ItemColumns[0] = "Operator=Shift 2";
  CCaptureDlg dialog(&settings);
  RunDialog(dialog, [&](QDialog* box) {
    box->show();
    for (int i = 0; i < 20; ++i) {
      auto* edit = Control<QLineEdit>(box, IDC_CAP_ITEMS[i]);
      ASSERT_NE(edit, nullptr);
      EXPECT_TRUE(ShowsWholeText(edit))
          << "item " << i + 1 << " shows \"" << edit->text().toStdString() << "\" in "
          << edit->width() << " pixels";
    }
    SaveDialogPicture(box, "dialog_capture_settings_items.png");
    Click(box, IDCANCEL);
  });
}

TEST(CaptureSettingsDialog, CancelLeavesTheRecordAsItWas) {
  CCaptureSettings settings;
  const auto before = StoredBytes([&](CArchive& ar) { settings.Serialize(ar); });
  CCaptureDlg dialog(&settings);
  INT_PTR result = RunDialog(dialog, [](QDialog* box) {
    for (UINT id : IDC_CAP_ITEMS) Type(box, id, "X");
    Type(box, IDC_CAP_STABLE_ROW, "99");
    box->reject();
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(StoredBytes([&](CArchive& ar) { settings.Serialize(ar); }), before);
}

}  // namespace
}  // namespace tarvex::test
