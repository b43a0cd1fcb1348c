#include "setupdlg.h"

#include "field_exchange.h"
#include "resources/dialog_templates.h"

CSetupDlg::CSetupDlg(CAppConfig& config, CWnd* parent)
    : CDialog(GeneralSetupTemplate, parent), config_(config) {}

CSetupDlg::~CSetupDlg() = default;

BOOL CSetupDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  Exchange(false);
  return TRUE;
}

void CSetupDlg::Exchange(bool save) {
  CDataExchange dx(this, save);
  DDX_Text(&dx, IDC_SETUP_SERVICE_NAME, config_.ServiceName);
  // Ports above 32767 are kept as their 16-bit pattern, as the file holds them.
  DDX_LeadingInt(&dx, IDC_SETUP_PORT, config_.TCPServerPort);
}

void CSetupDlg::OnOK() {
  Exchange(true);
  config_.Save();
  EndDialog(IDOK);
}
