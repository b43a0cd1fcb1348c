// Dialogs built from a template table: controls where the table puts them,
// values moved by id, and the ways a modal dialog ends.
#include "platform/window/dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/message_box_recorder.h"
#include "support/qt_test_main.h"

namespace {

// Control ids for the table rows. Item finds each built widget by its id written in decimal as the
// object name.
constexpr UINT kGroup = 1000, kLabel = 1001, kCount = 1002, kCounting = 1003, kUnits = 1004;

// Each row gives id, kind, text, then x, y, width and height in dialog units. The last two rows
// use IDOK and IDCANCEL, whose clicks the DialogEnd cases expect to end DoModal with those same
// ids.
constexpr DlgItem kItems[] = {
    {kGroup, DlgItemKind::GroupBox, "Sample", 4, 4, 150, 60},
    {kLabel, DlgItemKind::Static, "Count:", 10, 16, 40, 8},
    {kCount, DlgItemKind::Edit, "", 60, 14, 40, 12},
    {kCounting, DlgItemKind::CheckBox, "Counting on", 10, 32, 80, 10},
    {kUnits, DlgItemKind::ComboBox, "", 10, 46, 60, 60},
    {IDOK, DlgItemKind::DefPushButton, "OK", 20, 70, 50, 14},
    {IDCANCEL, DlgItemKind::PushButton, "Cancel", 80, 70, 50, 14},
};
constexpr DialogTemplate kTemplate = {200, "Count Setup", 160, 90, kItems, std::size(kItems)};

// These defaults are what OnInitDialog puts into the controls. They are also what DialogEnd
// expects to find unchanged when the dialog ends without OK.
struct Record {
  int count = 7;
  int counting = 1;
  int units = 2;
};

// Moves the record to the controls and back by hand.
class CountDialog : public CDialog {
 public:
  explicit CountDialog(Record* r) : CDialog(kTemplate), record(r) {}
  // units selects by index into the strings added just before. The default 2 picks "KG", the third
  // of the five.
  BOOL OnInitDialog() override {
    CString text;
    text.Format("%d", record->count);
    SetDlgItemText(kCount, text);
    CheckDlgButton(kCounting, record->counting ? BST_CHECKED : BST_UNCHECKED);
    for (const char* unit : {"TN", "LB", "KG", "t ", "ton"})
      GetDlgItem(kUnits)->Control()->AddString(unit);
    GetDlgItem(kUnits)->Control()->SetCurSel(record->units);
    return TRUE;
  }
  // Reads the controls back before CDialog::OnOK ends the dialog. This override is the only place
  // the record is written, so Cancel and reject leave it untouched. A non-numeric count would
  // become 0 through atoi.
  void OnOK() override {
    record->count = std::atoi(GetDlgItemText(kCount));
    record->counting = IsDlgButtonChecked(kCounting) == BST_CHECKED;
    record->units = GetDlgItem(kUnits)->Control()->GetCurSel();
    CDialog::OnOK();
  }
  Record* record;
};

// Acts on the dialog once it is up, then lets DoModal go on.
INT_PTR RunWith(CDialog& dialog, const std::function<void(QDialog*)>& act) {
  // A zero-delay single shot fires only once DoModal's loop is running, when the dialog is the
  // active modal widget. If none is found, the ASSERT returns from the lambda without calling act.
  QTimer::singleShot(0, [act] {
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    act(box);
  });
  // The end code given when the dialog closed, such as IDOK or IDCANCEL, is returned here.
  return dialog.DoModal();
}

// Looks up a child of type W whose object name is the id in decimal. Yields null when there is no
// such child or it has another type.
template <class W>
W* Item(QDialog* box, UINT id) {
  return box->findChild<W*>(QString::number(id));
}

TEST(DialogBuilder, MakesEveryRowWhereTheTablePutsIt) {
  Record record;
  CountDialog dialog(&record);
  int char_cx = 0, char_cy = 0;
  // The expected pixels are computed from the same base units the test window system gives the
  // builder.
  tarvex::test::TestWindowSystem()->DialogBaseUnits(&char_cx, &char_cy);
  INT_PTR result = RunWith(dialog, [&](QDialog* box) {
    EXPECT_EQ(box->windowTitle().toStdString(), "Count Setup");
    EXPECT_NE(Item<QGroupBox>(box, kGroup), nullptr);
    EXPECT_EQ(Item<QLabel>(box, kLabel)->text().toStdString(), "Count:");
    for (const DlgItem& row : kItems) {
      QWidget* w = Item<QWidget>(box, row.id);
      ASSERT_NE(w, nullptr) << row.id;
      // Only x, y and width are compared with the converted row; height is not checked.
      DlgRect r = CDialog::ToPixels(row, char_cx, char_cy);
      EXPECT_EQ(w->x(), r.x) << row.id;
      EXPECT_EQ(w->y(), r.y) << row.id;
      EXPECT_EQ(w->width(), r.cx) << row.id;
    }
    // An id with no row in the table yields no item.
    EXPECT_EQ(dialog.GetDlgItem(9999), nullptr);
    Item<QPushButton>(box, IDCANCEL)->click();
  });
  EXPECT_EQ(result, IDCANCEL);
}

TEST(DialogBuilder, DialogUnitsAreQuarterAndEighthCharacters) {
  DlgItem row{1, DlgItemKind::Edit, "", 8, 16, 40, 12};
  // Horizontal units are quarter characters and vertical units are eighth characters, with
  // fractions dropped. With units 6 by 13: x 8*6/4 = 12, y 16*13/8 = 26, width 40*6/4 = 60, and
  // height 12*13/8 = 19.5, which becomes 19.
  EXPECT_EQ(CDialog::ToPixels(row, 6, 13), (DlgRect{12, 26, 60, 19}));
}

struct EndCase {
  const char* name;
  std::function<void(QDialog*)> end;
  INT_PTR result;
  bool saved;
};

class DialogEnd : public testing::TestWithParam<EndCase> {};

TEST_P(DialogEnd, OnlyOkMovesTheControlsBackToTheRecord) {
  Record record;
  CountDialog dialog(&record);
  INT_PTR result = RunWith(dialog, [&](QDialog* box) {
    EXPECT_EQ(Item<QLineEdit>(box, kCount)->text().toStdString(), "7");
    EXPECT_TRUE(Item<QCheckBox>(box, kCounting)->isChecked());
    EXPECT_EQ(Item<QComboBox>(box, kUnits)->currentText().toStdString(), "KG");
    Item<QLineEdit>(box, kCount)->setText("42");
    Item<QCheckBox>(box, kCounting)->setChecked(false);
    // Index 4 is "ton", the fifth string added in OnInitDialog.
    Item<QComboBox>(box, kUnits)->setCurrentIndex(4);
    GetParam().end(box);
  });
  EXPECT_EQ(result, GetParam().result);
  if (GetParam().saved) {
    EXPECT_EQ(record.count, 42);
    // The unchecked box gives 0, because the comparison with BST_CHECKED is false.
    EXPECT_EQ(record.counting, 0);
    EXPECT_EQ(record.units, 4);
  } else {
    EXPECT_EQ(record.count, 7);
    EXPECT_EQ(record.counting, 1);
    EXPECT_EQ(record.units, 2);
  }
}

// Three ways to end: the OK button, the Cancel button, and reject(), which stands for Escape or
// the close box. Only the OK case expects the record saved.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, DialogEnd,
    testing::Values(EndCase{"Ok", [](QDialog* b) { Item<QPushButton>(b, IDOK)->click(); }, IDOK,
                            true},
                    EndCase{"Cancel", [](QDialog* b) { Item<QPushButton>(b, IDCANCEL)->click(); },
                            IDCANCEL, false},
                    EndCase{"EscapeOrCloseBox", [](QDialog* b) { b->reject(); }, IDCANCEL, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A count exchanged by DDX_Text and checked by DDV_MinMaxInt.
class RangeDialog : public CDialog {
 public:
  RangeDialog() : CDialog(kTemplate) {}
  // DDX_Control binds the CButton to the kCounting item, and DDX_Text moves count to and from the
  // edit. DDV_MinMaxInt comes after DDX_Text so it checks the value just read, limited to 1
  // through 20.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, kCounting, counting);
    DDX_Text(dx, kCount, count);
    DDV_MinMaxInt(dx, count, 1, 20);
  }
  int count = 7;
  CButton counting;
};

TEST(DataExchange, ARefusedValueKeepsTheDialogOpenWithTheLibrarysMessage) {
  tarvex::test::MessageBoxRecorder boxes;
  RangeDialog dialog;
  std::vector<std::string> texts;
  INT_PTR result = RunWith(dialog, [&](QDialog* box) {
    EXPECT_EQ(Item<QLineEdit>(box, kCount)->text().toStdString(), "7");
    // The attached CButton must wrap the same item that GetDlgItem returns for kCounting.
    EXPECT_EQ(dialog.counting.Item(), dialog.GetDlgItem(kCounting));
    // "25" is outside 1 to 20 and "twelve" is not an integer. Each refusal leaves the dialog open,
    // so the next pass still finds the controls. Only "12" is accepted and closes the dialog with
    // IDOK.
    for (const char* typed : {"25", "twelve", "12"}) {
      Item<QLineEdit>(box, kCount)->setText(typed);
      Item<QPushButton>(box, IDOK)->click();
    }
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(dialog.count, 12);
  for (const auto& call : boxes.calls()) texts.push_back(call.text.str());
  // Exactly two boxes are expected, in the order the refusals happened: the range message, then
  // the integer message.
  EXPECT_EQ(texts, (std::vector<std::string>{"Please enter an integer between 1 and 20.",
                                             "Please enter an integer."}));
}

}  // namespace
