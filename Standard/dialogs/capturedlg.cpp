#include "capturedlg.h"

#include <cstdlib>

#include "resources/dialog_templates.h"

CCaptureDlg::CCaptureDlg(CCaptureSettings* settings, CWnd* parent)
    : CDialog(CaptureSettingsTemplate, parent), settings_(settings) {}

CCaptureDlg::~CCaptureDlg() = default;

BOOL CCaptureDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  Exchange(false);
  return TRUE;
}

void CCaptureDlg::OnOK() {
  Exchange(true);
  EndDialog(IDOK);
}

void CCaptureDlg::Exchange(bool save) {
  auto row = [&](UINT id, int& value) {
    if (save) {
      value = std::atoi(GetDlgItemText(id));
    } else {
      SetDlgItemInt(id, value);
    }
  };
  auto column = [&](UINT id, CString& value) {
    if (save) {
      value = GetDlgItemText(id);
    } else {
      SetDlgItemText(id, value);
    }
  };
  CCaptureSettings& s = *settings_;
  row(IDC_CAP_STABLE_ROW, s.StableStartRow);
  column(IDC_CAP_STABLE_DATE, s.StableDateTimeColumn);
  column(IDC_CAP_STABLE_WEIGHT, s.StableWeightColumn);
  row(IDC_CAP_TIMED_ROW, s.TimedStartRow);
  column(IDC_CAP_TIMED_DATE, s.TimedDateTimeColumn);
  column(IDC_CAP_TIMED_WEIGHT, s.TimedWeightColumn);
  row(IDC_CAP_PRINT_ROW, s.PrintStartRow);
  column(IDC_CAP_PRINT_DATE, s.PrintDateTimeColumn);
  for (int i = 0; i < CCaptureSettings::kItemCount; ++i) column(IDC_CAP_ITEMS[i], s.ItemColumns[i]);
  for (int p = 0; p < CCaptureSettings::kPlatformCount; ++p) {
    column(IDC_CAP_STABLE_PLATFORM[p], s.StablePlatformColumns[p]);
    column(IDC_CAP_TIMED_PLATFORM[p], s.TimedPlatformColumns[p]);
  }
}
