// "Indicator Profile": one device profile edited, saved under an ID of the
// user's choice, or its file deleted.
#pragma once

#include "platform/window/dialog.h"
#include "settings/devprofile.h"

class CProfDlg : public CDialog {
 public:
  struct Letter {
    CString Text;
    int Pos = 0;
  };
  struct Item {
    CString Tag;
    int Pos = 0;
    int Len = 0;
    SHORT Flag = 0;
    CString Name;
  };

  // `profile` is the caller's; OnOK writes every field, OnDelete empties its Id.
  explicit CProfDlg(CDevProfile* profile, CWnd* parent = nullptr);
  ~CProfDlg() override;

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnNotify(UINT id, UINT code) override;

  void OnOnDemand();
  void OnSelChangeStatus();
  void OnSelChangeUnits();
  void OnSelChangeModes();
  void OnSelChangeCommands();
  void OnSelChangeItems();
  void OnDelete();

  void UpdateEnquiryControls();
  void StoreStatus();
  void LoadStatus();
  void StoreUnit();
  void LoadUnit();
  void StoreMode();
  void LoadMode();
  void StoreCommand();
  void LoadCommand();
  void StoreItem();
  void LoadItem();
  // Moves every field of the record: into it from the controls and working
  // copies when `save`, else out of it into them.
  void Exchange(bool save);

  CDevProfile* m_pProfile;
  CString m_InitialId;
  Letter m_Status[CDevProfile::kStatusCount];
  Letter m_Units[CDevProfile::kUnitCount];
  Letter m_Modes[CDevProfile::kModeCount];
  CString m_Commands[CDevProfile::kCommandCount];
  Item m_Items[CDevProfile::kItemCount];
  int m_CurStatus = 0;
  int m_CurUnit = 0;
  int m_CurMode = 0;
  int m_CurCommand = 0;
  int m_CurItem = 0;

  CEdit IdEdit;
  CButton OnDemand;
  CEdit Enquiry;
  CEdit Interval;
  CTabCtrl StatusTabs;
  CTabCtrl UnitTabs;
  CTabCtrl ModeTabs;
  CTabCtrl CommandTabs;
  CTabCtrl ItemTabs;
  CButton DpOffset;
  CButton CountEmpty;

 private:
  // One tab control's shared edits: the entry shown is stored back before another loads.
  void ExchangeLetter(Letter& entry, UINT pos_id, UINT chr_id, bool save);
  void ExchangeItem(bool save);
};
