// "Tarvex Sample": an indicator's average piece weight for counting, typed or
// weighed: the live weight of a sample divided by the number of its items.
#pragma once

#include "platform/window/dialog.h"
#include "settings/wtval.h"

class CSampleDlg : public CDialog {
 public:
  explicit CSampleDlg(CWnd* parent = nullptr);
  ~CSampleDlg() override;

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnNotify(UINT id, UINT code) override;
  void OnSample();

  // Set by the opener before the dialog runs and read back after OK.
  int SampleSize = 0;
  CWtVal PieceWeight;
  BYTE DisplayUnit = 0;
  // The indicator's live weight, written by the frame parser while the dialog exists.
  CWtVal CurrentWeight;

  CComboBox UnitList;
};
