#include "sampledlg.h"

#include "field_exchange.h"
#include "platform/core/messagebox.h"
#include "resources/dialog_templates.h"

namespace {

constexpr UINT kInvalidSampleSize = 61229;
constexpr UINT kPlaceSample = 61230;
constexpr UINT kWeightIsZero = 61231;

// The weight in `unit` into the piece weight's edit.
void ShowWeight(CDialog* dialog, const CWtVal& weight, BYTE unit) {
  CDataExchange dx(dialog, FALSE);
  double shown = weight.GetRounded(unit, 0.0);
  DDX_LeadingDouble(&dx, IDC_SAMPLE_PIECE_WEIGHT, shown);
}

int TypedSampleSize(CDialog* dialog) {
  CDataExchange dx(dialog, TRUE);
  int size = 0;
  DDX_LeadingInt(&dx, IDC_SAMPLE_SIZE, size);
  return size;
}

}  // namespace

CSampleDlg::CSampleDlg(CWnd* parent) : CDialog(SampleTemplate, parent) {}

CSampleDlg::~CSampleDlg() = default;

void CSampleDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, IDC_SAMPLE_UNIT, UnitList);
}

void CSampleDlg::OnNotify(UINT id, UINT code) {
  if (id == IDC_SAMPLE_TAKE && code == BN_CLICKED) {
    OnSample();
    return;
  }
  CDialog::OnNotify(id, code);
}

BOOL CSampleDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CDataExchange dx(this, FALSE);
  DDX_LeadingInt(&dx, IDC_SAMPLE_SIZE, SampleSize);
  ShowWeight(this, PieceWeight, DisplayUnit);
  for (const char* label : UnitLabels) UnitList.AddString(label);
  UnitList.SetCurSel(DisplayUnit);
  return TRUE;
}

void CSampleDlg::OnSample() {
  SampleSize = TypedSampleSize(this);
  if (SampleSize == 0) {
    AfxMessageBox(kInvalidSampleSize, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // While this box is up the indicator keeps running and CurrentWeight follows it.
  AfxMessageBox(kPlaceSample, MB_OK | MB_ICONINFORMATION);
  if (CurrentWeight.Value == 0.0) {
    AfxMessageBox(kWeightIsZero, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  PieceWeight = CurrentWeight / SampleSize;
  ShowWeight(this, PieceWeight, DisplayUnit);
  UnitList.SetCurSel(DisplayUnit);
}

void CSampleDlg::OnOK() {
  SampleSize = TypedSampleSize(this);
  const int chosen = UnitList.GetCurSel();
  const BYTE unit = chosen == CB_ERR ? DisplayUnit : static_cast<BYTE>(chosen);
  DisplayUnit = unit;
  // The typed number is taken in the chosen unit, not converted.
  CDataExchange dx(this, TRUE);
  double typed = 0.0;
  DDX_LeadingDouble(&dx, IDC_SAMPLE_PIECE_WEIGHT, typed);
  PieceWeight = CWtVal(typed, unit);
  EndDialog(IDOK);
}
