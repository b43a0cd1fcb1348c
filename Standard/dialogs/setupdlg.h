// "General Setup": the DDE service name and the TCP/IP server port of the
// application configuration, saved by the dialog itself on OK.
#pragma once

#include "platform/window/dialog.h"
#include "settings/appconfig.h"

class CSetupDlg : public CDialog {
 public:
  // `config` is the application's configuration, edited in place on OK.
  explicit CSetupDlg(CAppConfig& config, CWnd* parent = nullptr);
  ~CSetupDlg() override;

  BOOL OnInitDialog() override;
  // Name and port into the configuration, then CAppConfig::Save; the dialog
  // ends with IDOK whether or not the save succeeded (Save reports its failure).
  void OnOK() override;

 private:
  // Name and port: into the configuration when `save`, else out of it.
  void Exchange(bool save);

  CAppConfig& config_;
};
