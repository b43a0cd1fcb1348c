#include "capturedlg.h"

#include "field_exchange.h"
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
  CDataExchange dx(this, save);
  CCaptureSettings& s = *settings_;
  DDX_LeadingInt(&dx, IDC_CAP_STABLE_ROW, s.StableStartRow);
  DDX_Text(&dx, IDC_CAP_STABLE_DATE, s.StableDateTimeColumn);
  DDX_Text(&dx, IDC_CAP_STABLE_WEIGHT, s.StableWeightColumn);
  DDX_LeadingInt(&dx, IDC_CAP_TIMED_ROW, s.TimedStartRow);
  DDX_Text(&dx, IDC_CAP_TIMED_DATE, s.TimedDateTimeColumn);
  DDX_Text(&dx, IDC_CAP_TIMED_WEIGHT, s.TimedWeightColumn);
  DDX_LeadingInt(&dx, IDC_CAP_PRINT_ROW, s.PrintStartRow);
  DDX_Text(&dx, IDC_CAP_PRINT_DATE, s.PrintDateTimeColumn);
  for (int i = 0; i < CCaptureSettings::kItemCount; ++i)
    DDX_Text(&dx, IDC_CAP_ITEMS[i], s.ItemColumns[i]);
  for (int p = 0; p < CCaptureSettings::kPlatformCount; ++p) {
    DDX_Text(&dx, IDC_CAP_STABLE_PLATFORM[p], s.StablePlatformColumns[p]);
    DDX_Text(&dx, IDC_CAP_TIMED_PLATFORM[p], s.TimedPlatformColumns[p]);
  }
}
