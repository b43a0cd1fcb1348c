#include "sampledlg.h"

#include <cstdlib>

#include "platform/core/messagebox.h"
#include "resources/dialog_templates.h"

namespace {

constexpr UINT kInvalidSampleSize = 61229;
constexpr UINT kPlaceSample = 61230;
constexpr UINT kWeightIsZero = 61231;

CString WeightText(const CWtVal& weight, BYTE unit) {
  CString text;
  text.Format("%g", weight.GetRounded(unit, 0.0));
  return text;
}

}  // namespace

CSampleDlg::CSampleDlg(CWnd* parent) : CDialog(SampleTemplate, parent) {}

CSampleDlg::~CSampleDlg() = default;

void CSampleDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, IDC_SAMPLE_SIZE, SampleSizeEdit);
  DDX_Control(dx, IDC_SAMPLE_UNIT, UnitList);
  DDX_Control(dx, IDC_SAMPLE_PIECE_WEIGHT, PieceWeightEdit);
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
  CString size;
  size.Format("%d", SampleSize);
  SampleSizeEdit.SetWindowText(size);
  PieceWeightEdit.SetWindowText(WeightText(PieceWeight, DisplayUnit));
  for (const char* label : UnitLabels) UnitList.AddString(label);
  UnitList.SetCurSel(DisplayUnit);
  return TRUE;
}

void CSampleDlg::OnSample() {
  SampleSize = std::atoi(SampleSizeEdit.GetWindowText());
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
  PieceWeightEdit.SetWindowText(WeightText(PieceWeight, DisplayUnit));
  UnitList.SetCurSel(DisplayUnit);
}

void CSampleDlg::OnOK() {
  SampleSize = std::atoi(SampleSizeEdit.GetWindowText());
  const int chosen = UnitList.GetCurSel();
  const BYTE unit = chosen == CB_ERR ? DisplayUnit : static_cast<BYTE>(chosen);
  DisplayUnit = unit;
  // The typed number is taken in the chosen unit, not converted.
  PieceWeight = CWtVal(std::atof(PieceWeightEdit.GetWindowText()), unit);
  EndDialog(IDOK);
}
