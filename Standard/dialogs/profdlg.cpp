#include "profdlg.h"

#include <cstdlib>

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

int CProfDlg::ReadNumber(UINT id) const {
  // The leading decimal number: blanks and a sign allowed, nothing else after it.
  return static_cast<int>(std::strtol(GetDlgItemText(id), nullptr, 10));
}

BOOL CProfDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CDevProfile& p = *m_pProfile;
  m_InitialId = p.Id;
  IdEdit.SetWindowText(p.Id);

  OnDemand.SetCheck(p.OnDemand ? BST_CHECKED : BST_UNCHECKED);
  Enquiry.SetWindowText(p.Enquiry);
  SetDlgItemInt(IDC_PROF_INTERVAL, p.PollInterval);
  SetDlgItemInt(IDC_PROF_MIN_LEN, p.MinLen);
  SetDlgItemInt(IDC_PROF_MAX_LEN, p.MaxLen);
  SetDlgItemText(IDC_PROF_START_CHRS, p.StartChars);
  SetDlgItemText(IDC_PROF_END_CHRS, p.EndChars);
  SetDlgItemInt(IDC_PROF_WT_START, p.WtStartPos);
  SetDlgItemInt(IDC_PROF_WT_END, p.WtEndPos);
  DpOffset.SetCheck(p.DpOffset ? BST_CHECKED : BST_UNCHECKED);

  for (CTabCtrl* tabs : {&StatusTabs, &UnitTabs, &ModeTabs, &CommandTabs, &ItemTabs})
    tabs->SetMinTabWidth(4 * AverageCharWidth());

  InsertTabs(StatusTabs, {"OV", "BZ", "MO", "CZ"});
  for (int i = 0; i < CDevProfile::kStatusCount; ++i)
    m_Status[i] = {p.StatusChar[i], p.StatusPos[i]};
  StatusTabs.SetCurSel(0);
  m_CurStatus = 0;
  LoadStatus();

  InsertTabs(UnitTabs, {"TN", "LB", "KG", "MT", "TON"});
  for (int i = 0; i < CDevProfile::kUnitCount; ++i) m_Units[i] = {p.UnitChar[i], p.UnitPos[i]};
  UnitTabs.SetCurSel(0);
  LoadUnit();

  InsertTabs(ModeTabs, {"G", "T", "N"});
  for (int i = 0; i < CDevProfile::kModeCount; ++i) m_Modes[i] = {p.ModeChar[i], p.ModePos[i]};
  ModeTabs.SetCurSel(0);
  LoadMode();
  UpdateEnquiryControls();

  InsertTabs(CommandTabs, {"ZERO", "UNITS", "GROSS", "TARE", "NET", "OP1", "OP2", "OP3", "OP4",
                           "OP5", "OP6", "OP7", "OP8", "OP9", "OP10"});
  for (int i = 0; i < CDevProfile::kCommandCount; ++i) m_Commands[i] = p.Commands[i];
  CommandTabs.SetCurSel(0);
  LoadCommand();

  SetDlgItemText(IDC_PROF_PRINT_START, p.PrintStart);
  SetDlgItemText(IDC_PROF_PRINT_END, p.PrintEnd);
  SetDlgItemInt(IDC_PROF_PRINT_TIMEOUT, p.PrintTimeout);
  SetDlgItemText(IDC_PROF_DELIMITERS, p.Delimiters);
  CountEmpty.SetCheck(p.CountEmpty ? BST_CHECKED : BST_UNCHECKED);

  for (int i = 0; i < CDevProfile::kItemCount; ++i) {
    CString label;
    label.Format("%d", i + 1);
    ItemTabs.InsertItem(i, label);
    const CDevProfileItem& item = p.Items[i];
    m_Items[i] = {item.Tag, item.Pos, item.Len, item.Flag, item.Name};
  }
  ItemTabs.SetCurSel(0);
  LoadItem();

  SetDlgItemText(IDC_PROF_CHECK, p.Check);
  SetDlgItemText(IDC_PROF_GOOD, p.GoodResponse);
  SetDlgItemText(IDC_PROF_BAD, p.BadResponse);
  for (int i = 0; i < CDevProfile::kPlatformCount; ++i) {
    SetDlgItemInt(IDC_PROF_PLATFORM_START[i], p.PlatformStart[i]);
    SetDlgItemInt(IDC_PROF_PLATFORM_END[i], p.PlatformEnd[i]);
  }
  return TRUE;
}

void CProfDlg::UpdateEnquiryControls() {
  const BOOL on = OnDemand.GetCheck() == BST_CHECKED;
  Enquiry.EnableWindow(on);
  Interval.EnableWindow(on);
}

void CProfDlg::StoreLetter(Letter& entry, UINT pos_id, UINT chr_id) {
  entry.Pos = ReadNumber(pos_id);
  entry.Text = GetDlgItemText(chr_id);
}

void CProfDlg::LoadLetter(const Letter& entry, UINT pos_id, UINT chr_id) {
  SetDlgItemInt(pos_id, entry.Pos);
  SetDlgItemText(chr_id, entry.Text);
}

void CProfDlg::StoreStatus() {
  StoreLetter(m_Status[m_CurStatus], IDC_PROF_STATUS_POS, IDC_PROF_STATUS_CHR);
}

void CProfDlg::LoadStatus() {
  m_CurStatus = StatusTabs.GetCurSel();
  LoadLetter(m_Status[m_CurStatus], IDC_PROF_STATUS_POS, IDC_PROF_STATUS_CHR);
}

void CProfDlg::StoreUnit() {
  StoreLetter(m_Units[m_CurUnit], IDC_PROF_UNIT_POS, IDC_PROF_UNIT_CHR);
}

void CProfDlg::LoadUnit() {
  m_CurUnit = UnitTabs.GetCurSel();
  LoadLetter(m_Units[m_CurUnit], IDC_PROF_UNIT_POS, IDC_PROF_UNIT_CHR);
}

void CProfDlg::StoreMode() {
  StoreLetter(m_Modes[m_CurMode], IDC_PROF_MODE_POS, IDC_PROF_MODE_CHR);
}

void CProfDlg::LoadMode() {
  m_CurMode = ModeTabs.GetCurSel();
  LoadLetter(m_Modes[m_CurMode], IDC_PROF_MODE_POS, IDC_PROF_MODE_CHR);
}

void CProfDlg::StoreCommand() {
  m_Commands[m_CurCommand] = GetDlgItemText(IDC_PROF_COMMAND);
}

void CProfDlg::LoadCommand() {
  m_CurCommand = CommandTabs.GetCurSel();
  SetDlgItemText(IDC_PROF_COMMAND, m_Commands[m_CurCommand]);
}

void CProfDlg::StoreItem() {
  Item& item = m_Items[m_CurItem];
  item.Tag = GetDlgItemText(IDC_PROF_ITEM_FIND);
  item.Pos = ReadNumber(IDC_PROF_ITEM_POS);
  item.Len = ReadNumber(IDC_PROF_ITEM_LEN);
  item.Flag = static_cast<SHORT>(ReadNumber(IDC_PROF_ITEM_FLAG));
  item.Name = GetDlgItemText(IDC_PROF_ITEM_NAME);
}

void CProfDlg::LoadItem() {
  m_CurItem = ItemTabs.GetCurSel();
  const Item& item = m_Items[m_CurItem];
  SetDlgItemText(IDC_PROF_ITEM_FIND, item.Tag);
  SetDlgItemInt(IDC_PROF_ITEM_POS, item.Pos);
  SetDlgItemInt(IDC_PROF_ITEM_LEN, item.Len);
  SetDlgItemInt(IDC_PROF_ITEM_FLAG, item.Flag);
  SetDlgItemText(IDC_PROF_ITEM_NAME, item.Name);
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

void CProfDlg::SaveControls() {
  CDevProfile& p = *m_pProfile;
  auto low16 = [this](UINT id) { return static_cast<SHORT>(ReadNumber(id)); };
  p.Id = IdEdit.GetWindowText();
  p.OnDemand = OnDemand.GetCheck() == BST_CHECKED ? 1 : 0;
  p.Enquiry = Enquiry.GetWindowText();
  p.PollInterval = low16(IDC_PROF_INTERVAL);
  p.MinLen = low16(IDC_PROF_MIN_LEN);
  p.MaxLen = low16(IDC_PROF_MAX_LEN);
  p.StartChars = GetDlgItemText(IDC_PROF_START_CHRS);
  p.EndChars = GetDlgItemText(IDC_PROF_END_CHRS);
  p.WtStartPos = low16(IDC_PROF_WT_START);
  p.WtEndPos = low16(IDC_PROF_WT_END);
  p.DpOffset = DpOffset.GetCheck() == BST_CHECKED ? 1 : 0;
  StoreStatus();
  for (int i = 0; i < CDevProfile::kStatusCount; ++i) {
    p.StatusChar[i] = m_Status[i].Text;
    p.StatusPos[i] = static_cast<SHORT>(m_Status[i].Pos);
  }
  StoreUnit();
  for (int i = 0; i < CDevProfile::kUnitCount; ++i) {
    p.UnitChar[i] = m_Units[i].Text;
    p.UnitPos[i] = static_cast<SHORT>(m_Units[i].Pos);
  }
  StoreMode();
  for (int i = 0; i < CDevProfile::kModeCount; ++i) {
    p.ModeChar[i] = m_Modes[i].Text;
    p.ModePos[i] = static_cast<SHORT>(m_Modes[i].Pos);
  }
  StoreCommand();
  for (int i = 0; i < CDevProfile::kCommandCount; ++i) p.Commands[i] = m_Commands[i];
  StoreItem();
  p.PrintStart = GetDlgItemText(IDC_PROF_PRINT_START);
  p.PrintEnd = GetDlgItemText(IDC_PROF_PRINT_END);
  p.PrintTimeout = low16(IDC_PROF_PRINT_TIMEOUT);
  p.Delimiters = GetDlgItemText(IDC_PROF_DELIMITERS);
  p.CountEmpty = CountEmpty.GetCheck() == BST_CHECKED ? 1 : 0;
  for (int i = 0; i < CDevProfile::kItemCount; ++i) {
    CDevProfileItem& item = p.Items[i];
    item.Tag = m_Items[i].Tag;
    item.Pos = static_cast<SHORT>(m_Items[i].Pos);
    item.Len = static_cast<SHORT>(m_Items[i].Len);
    item.Flag = m_Items[i].Flag;
    item.Name = m_Items[i].Name;
  }
  p.Check = GetDlgItemText(IDC_PROF_CHECK);
  p.GoodResponse = GetDlgItemText(IDC_PROF_GOOD);
  p.BadResponse = GetDlgItemText(IDC_PROF_BAD);
  for (int i = 0; i < CDevProfile::kPlatformCount; ++i) {
    p.PlatformStart[i] = ReadNumber(IDC_PROF_PLATFORM_START[i]);
    p.PlatformEnd[i] = ReadNumber(IDC_PROF_PLATFORM_END[i]);
  }
}

void CProfDlg::OnOK() {
  m_pProfile->Id = IdEdit.GetWindowText();
  // The ID names the file: one that would reach outside the profile folder is
  // refused before anything is written, and the dialog stays open.
  if (!AcceptableId(m_pProfile->Id)) return;
  // A write that fails is said once, naming the file and the reason ("Cannot
  // save"), not first as an archive error without the file.
  auto result = StoreSettingsFile(CDevProfile::FileName(m_pProfile->Id), [this](CArchive& ar) {
    SaveControls();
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
