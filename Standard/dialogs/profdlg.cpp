#include "profdlg.h"

#include "field_exchange.h"
#include "platform/core/messagebox.h"
#include "platform/fs/find_file.h"
#include "resources/dialog_templates.h"
#include "resources/string_table.h"
#include "settings/settings_file.h"

namespace {

constexpr UINT kChangedIdPrompt = 61227;
constexpr UINT kDeletePrompt = 61228;

constexpr DlgMessage<CProfDlg> kMessageMap[] = {
    {IDC_PROF_ON_DEMAND, BN_CLICKED, &CProfDlg::OnOnDemand},
    {IDC_PROF_STATUS_TABS, TCN_SELCHANGE, &CProfDlg::OnSelChangeStatus},
    {IDC_PROF_UNIT_TABS, TCN_SELCHANGE, &CProfDlg::OnSelChangeUnits},
    {IDC_PROF_MODE_TABS, TCN_SELCHANGE, &CProfDlg::OnSelChangeModes},
    {IDC_PROF_COMMAND_TABS, TCN_SELCHANGE, &CProfDlg::OnSelChangeCommands},
    {IDC_PROF_ITEM_TABS, TCN_SELCHANGE, &CProfDlg::OnSelChangeItems},
    {IDC_PROF_DELETE, BN_CLICKED, &CProfDlg::OnDelete},
};

void InsertTabs(CTabCtrl& tabs, std::initializer_list<const char*> labels) {
  int i = 0;
  for (const char* label : labels) tabs.InsertItem(i++, label);
}

// Refuses, with a message, an ID that names no file inside the profile folder.
bool AcceptableId(const CString& id) {
  if (IsUsableProfileId(id)) return true;
  CString text;
  text.Format(
      "Invalid profile ID [%s]\r\nAn ID must not be empty, hold \"..\" or any of "
      "\\ / : * ? \" < > |",
      id.c_str());
  AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
  return false;
}

}  // namespace

CProfDlg::CProfDlg(CDevProfile* profile, CWnd* parent)
    : CDialog(IndicatorProfileTemplate, parent), m_pProfile(profile) {}

CProfDlg::~CProfDlg() = default;

void CProfDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, IDC_PROF_ID, IdEdit);
  DDX_Control(dx, IDC_PROF_ON_DEMAND, OnDemand);
  DDX_Control(dx, IDC_PROF_ENQUIRY, Enquiry);
  DDX_Control(dx, IDC_PROF_INTERVAL, Interval);
  DDX_Control(dx, IDC_PROF_STATUS_TABS, StatusTabs);
  DDX_Control(dx, IDC_PROF_UNIT_TABS, UnitTabs);
  DDX_Control(dx, IDC_PROF_MODE_TABS, ModeTabs);
  DDX_Control(dx, IDC_PROF_COMMAND_TABS, CommandTabs);
  DDX_Control(dx, IDC_PROF_ITEM_TABS, ItemTabs);
  DDX_Control(dx, IDC_PROF_DP_OFFSET, DpOffset);
  DDX_Control(dx, IDC_PROF_COUNT_EMPTY, CountEmpty);
}

void CProfDlg::OnNotify(UINT id, UINT code) {
  if (!DispatchDlgMessage(kMessageMap, this, id, code)) CDialog::OnNotify(id, code);
}

BOOL CProfDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_InitialId = m_pProfile->Id;
  for (CTabCtrl* tabs : {&StatusTabs, &UnitTabs, &ModeTabs, &CommandTabs, &ItemTabs})
    tabs->SetMinTabWidth(4 * AverageCharWidth());
  InsertTabs(StatusTabs, {"OV", "BZ", "MO", "CZ"});
  InsertTabs(UnitTabs, {"TN", "LB", "KG", "MT", "TON"});
  InsertTabs(ModeTabs, {"G", "T", "N"});
  InsertTabs(CommandTabs, {"ZERO", "UNITS", "GROSS", "TARE", "NET", "OP1", "OP2", "OP3", "OP4",
                           "OP5", "OP6", "OP7", "OP8", "OP9", "OP10"});
  for (int i = 0; i < CDevProfile::kItemCount; ++i) {
    CString label;
    label.Format("%d", i + 1);
    ItemTabs.InsertItem(i, label);
  }
  for (CTabCtrl* tabs : {&StatusTabs, &UnitTabs, &ModeTabs, &CommandTabs, &ItemTabs})
    tabs->SetCurSel(0);
  Exchange(false);
  UpdateEnquiryControls();
  return TRUE;
}

// One list for both directions: every field of the record, in the order the
// dialog saves them, with each tab control's working copies behind its edits.
void CProfDlg::Exchange(bool save) {
  CDataExchange dx(this, save);
  CDevProfile& p = *m_pProfile;
  // A tab control's working entries and the record's letters and positions.
  auto letters = [&](Letter* work, CString* chars, SHORT* positions, int count,
                     void (CProfDlg::*store)(), void (CProfDlg::*load)()) {
    if (save) (this->*store)();
    for (int i = 0; i < count; ++i) {
      if (save) {
        chars[i] = work[i].Text;
        positions[i] = static_cast<SHORT>(work[i].Pos);
      } else {
        work[i] = {chars[i], positions[i]};
      }
    }
    if (!save) (this->*load)();
  };

  DDX_Text(&dx, IDC_PROF_ID, p.Id);
  DDX_CheckFlag(&dx, IDC_PROF_ON_DEMAND, p.OnDemand);
  DDX_Text(&dx, IDC_PROF_ENQUIRY, p.Enquiry);
  DDX_LeadingInt(&dx, IDC_PROF_INTERVAL, p.PollInterval);
  DDX_LeadingInt(&dx, IDC_PROF_MIN_LEN, p.MinLen);
  DDX_LeadingInt(&dx, IDC_PROF_MAX_LEN, p.MaxLen);
  DDX_Text(&dx, IDC_PROF_START_CHRS, p.StartChars);
  DDX_Text(&dx, IDC_PROF_END_CHRS, p.EndChars);
  DDX_LeadingInt(&dx, IDC_PROF_WT_START, p.WtStartPos);
  DDX_LeadingInt(&dx, IDC_PROF_WT_END, p.WtEndPos);
  DDX_CheckFlag(&dx, IDC_PROF_DP_OFFSET, p.DpOffset);
  letters(m_Status, p.StatusChar, p.StatusPos, CDevProfile::kStatusCount, &CProfDlg::StoreStatus,
          &CProfDlg::LoadStatus);
  letters(m_Units, p.UnitChar, p.UnitPos, CDevProfile::kUnitCount, &CProfDlg::StoreUnit,
          &CProfDlg::LoadUnit);
  letters(m_Modes, p.ModeChar, p.ModePos, CDevProfile::kModeCount, &CProfDlg::StoreMode,
          &CProfDlg::LoadMode);

  if (save) StoreCommand();
  for (int i = 0; i < CDevProfile::kCommandCount; ++i) {
    if (save) {
      p.Commands[i] = m_Commands[i];
    } else {
      m_Commands[i] = p.Commands[i];
    }
  }
  if (!save) LoadCommand();

  DDX_Text(&dx, IDC_PROF_PRINT_START, p.PrintStart);
  DDX_Text(&dx, IDC_PROF_PRINT_END, p.PrintEnd);
  DDX_LeadingInt(&dx, IDC_PROF_PRINT_TIMEOUT, p.PrintTimeout);
  DDX_Text(&dx, IDC_PROF_DELIMITERS, p.Delimiters);
  DDX_CheckFlag(&dx, IDC_PROF_COUNT_EMPTY, p.CountEmpty);

  if (save) StoreItem();
  for (int i = 0; i < CDevProfile::kItemCount; ++i) {
    CDevProfileItem& item = p.Items[i];
    Item& work = m_Items[i];
    if (save) {
      item.Tag = work.Tag;
      item.Pos = static_cast<SHORT>(work.Pos);
      item.Len = static_cast<SHORT>(work.Len);
      item.Flag = work.Flag;
      item.Name = work.Name;
    } else {
      work = {item.Tag, item.Pos, item.Len, item.Flag, item.Name};
    }
  }
  if (!save) LoadItem();

  DDX_Text(&dx, IDC_PROF_CHECK, p.Check);
  DDX_Text(&dx, IDC_PROF_GOOD, p.GoodResponse);
  DDX_Text(&dx, IDC_PROF_BAD, p.BadResponse);
  for (int i = 0; i < CDevProfile::kPlatformCount; ++i) {
    DDX_LeadingInt(&dx, IDC_PROF_PLATFORM_START[i], p.PlatformStart[i]);
    DDX_LeadingInt(&dx, IDC_PROF_PLATFORM_END[i], p.PlatformEnd[i]);
  }
}

void CProfDlg::UpdateEnquiryControls() {
  const BOOL on = OnDemand.GetCheck() == BST_CHECKED;
  Enquiry.EnableWindow(on);
  Interval.EnableWindow(on);
}

void CProfDlg::ExchangeLetter(Letter& entry, UINT pos_id, UINT chr_id, bool save) {
  CDataExchange dx(this, save);
  DDX_LeadingInt(&dx, pos_id, entry.Pos);
  DDX_Text(&dx, chr_id, entry.Text);
}

void CProfDlg::StoreStatus() {
  ExchangeLetter(m_Status[m_CurStatus], IDC_PROF_STATUS_POS, IDC_PROF_STATUS_CHR, true);
}

void CProfDlg::LoadStatus() {
  m_CurStatus = StatusTabs.GetCurSel();
  ExchangeLetter(m_Status[m_CurStatus], IDC_PROF_STATUS_POS, IDC_PROF_STATUS_CHR, false);
}

void CProfDlg::StoreUnit() {
  ExchangeLetter(m_Units[m_CurUnit], IDC_PROF_UNIT_POS, IDC_PROF_UNIT_CHR, true);
}

void CProfDlg::LoadUnit() {
  m_CurUnit = UnitTabs.GetCurSel();
  ExchangeLetter(m_Units[m_CurUnit], IDC_PROF_UNIT_POS, IDC_PROF_UNIT_CHR, false);
}

void CProfDlg::StoreMode() {
  ExchangeLetter(m_Modes[m_CurMode], IDC_PROF_MODE_POS, IDC_PROF_MODE_CHR, true);
}

void CProfDlg::LoadMode() {
  m_CurMode = ModeTabs.GetCurSel();
  ExchangeLetter(m_Modes[m_CurMode], IDC_PROF_MODE_POS, IDC_PROF_MODE_CHR, false);
}

void CProfDlg::StoreCommand() {
  m_Commands[m_CurCommand] = GetDlgItemText(IDC_PROF_COMMAND);
}

void CProfDlg::LoadCommand() {
  m_CurCommand = CommandTabs.GetCurSel();
  SetDlgItemText(IDC_PROF_COMMAND, m_Commands[m_CurCommand]);
}

void CProfDlg::ExchangeItem(bool save) {
  CDataExchange dx(this, save);
  Item& item = m_Items[m_CurItem];
  DDX_Text(&dx, IDC_PROF_ITEM_FIND, item.Tag);
  DDX_LeadingInt(&dx, IDC_PROF_ITEM_POS, item.Pos);
  DDX_LeadingInt(&dx, IDC_PROF_ITEM_LEN, item.Len);
  DDX_LeadingInt(&dx, IDC_PROF_ITEM_FLAG, item.Flag);
  DDX_Text(&dx, IDC_PROF_ITEM_NAME, item.Name);
}

void CProfDlg::StoreItem() {
  ExchangeItem(true);
}

void CProfDlg::LoadItem() {
  m_CurItem = ItemTabs.GetCurSel();
  ExchangeItem(false);
}

void CProfDlg::OnOnDemand() {
  UpdateEnquiryControls();
}

void CProfDlg::OnSelChangeStatus() {
  StoreStatus();
  LoadStatus();
}

void CProfDlg::OnSelChangeUnits() {
  StoreUnit();
  LoadUnit();
}

void CProfDlg::OnSelChangeModes() {
  StoreMode();
  LoadMode();
}

void CProfDlg::OnSelChangeCommands() {
  StoreCommand();
  LoadCommand();
}

void CProfDlg::OnSelChangeItems() {
  StoreItem();
  LoadItem();
}

void CProfDlg::OnOK() {
  m_pProfile->Id = IdEdit.GetWindowText();
  // The ID names the file: one that would reach outside the profile folder is
  // refused before anything is written, and the dialog stays open.
  if (!AcceptableId(m_pProfile->Id)) return;
  // A write that fails is said once, naming the file and the reason ("Cannot
  // save"), not first as an archive error without the file.
  auto result = StoreSettingsFile(CDevProfile::FileName(m_pProfile->Id), [this](CArchive& ar) {
    Exchange(true);
    m_pProfile->Store(ar);
  });
  if (result.step == SettingsFileResult::OpenFailed) {
    AfxMessageBox(result.error.GetErrorMessage(), MB_OK | MB_ICONSTOP);
    return;
  }
  if (result.step == SettingsFileResult::WriteFailed) ReportSaveFailure(result.error);
  EndDialog(IDOK);
}

void CProfDlg::OnDelete() {
  const CString id = IdEdit.GetWindowText();
  if (id != m_InitialId) {
    AfxMessageBox(kChangedIdPrompt, MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (!AcceptableId(id)) return;
  CString question;
  question.Format(LoadStringResource(kDeletePrompt), m_InitialId.c_str());
  if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  const CString path = CDevProfile::FileName(id);
  if (!DeleteFileA(path)) {
    CString text;
    text.Format("Cannot delete [%s]", path.c_str());
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
  }
  m_pProfile->Id.Empty();
  CDialog::EndDialog(IDOK);
}
