#include "setupdlg.h"

#include <cstdlib>

#include "resources/dialog_templates.h"

CSetupDlg::CSetupDlg(CAppConfig& config, CWnd* parent)
    : CDialog(GeneralSetupTemplate, parent), config_(config) {}

CSetupDlg::~CSetupDlg() = default;

void CSetupDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, IDC_SETUP_SERVICE_NAME, ServiceNameEdit);
  DDX_Control(dx, IDC_SETUP_PORT, PortEdit);
}

BOOL CSetupDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ServiceNameEdit.SetWindowText(config_.ServiceName);
  CString port;
  port.Format("%d", config_.TCPServerPort);
  PortEdit.SetWindowText(port);
  return TRUE;
}

void CSetupDlg::OnOK() {
  config_.ServiceName = ServiceNameEdit.GetWindowText();
  // Ports above 32767 are kept as their 16-bit pattern, as the file holds them.
  config_.TCPServerPort = static_cast<SHORT>(std::atoi(PortEdit.GetWindowText()));
  config_.Save();
  EndDialog(IDOK);
}
