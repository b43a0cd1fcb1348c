// "Capture Settings": one indicator's output layout, edited in place on OK.
#pragma once

#include "platform/window/dialog.h"
#include "settings/capturesettings.h"

class CCaptureDlg : public CDialog {
 public:
  // `settings` is not owned; it is written only when the dialog ends with OK.
  explicit CCaptureDlg(CCaptureSettings* settings, CWnd* parent = nullptr);
  ~CCaptureDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  // Both directions of the one list of fields, so loading and saving never
  // disagree on which edit holds which field.
  void Exchange(bool save);

  CCaptureSettings* settings_;
};
