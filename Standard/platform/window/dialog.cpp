#include "dialog.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "../core/messagebox.h"
#include "../core/at_rest.h"
#include "frame.h"

CDlgItem::~CDlgItem() = default;

// --- control members ----------------------------------------------------------

void CDlgControl::SetWindowText(const char* text) {
  if (auto* h = Host()) h->SetText(text);
}

CString CDlgControl::GetWindowText() const {
  auto* h = Host();
  return h ? h->GetText() : CString();
}

void CDlgControl::EnableWindow(BOOL enable) {
  if (auto* h = Host()) h->Enable(enable != FALSE);
}

BOOL CDlgControl::IsWindowEnabled() const {
  auto* h = Host();
  return h && h->IsEnabled();
}

void CDlgControl::ShowWindow(int cmd) {
  if (auto* h = Host()) h->Show(cmd != SW_HIDE);
}

BOOL CDlgControl::IsWindowVisible() const {
  auto* h = Host();
  return h && h->IsVisible();
}

UINT CButton::GetCheck() const {
  auto* h = Host();
  return h ? h->GetCheck() : BST_UNCHECKED;
}

void CButton::SetCheck(UINT check) {
  if (auto* h = Host()) h->SetCheck(check);
}

int CComboBox::AddString(const char* text) {
  auto* h = Host();
  return h ? h->AddString(text) : CB_ERR;
}

int CComboBox::InsertString(int index, const char* text) {
  auto* h = Host();
  return h ? h->InsertString(index, text) : CB_ERR;
}

void CComboBox::ResetContent() {
  if (auto* h = Host()) h->ResetContent();
}

int CComboBox::GetCount() const {
  auto* h = Host();
  return h ? h->GetCount() : 0;
}

int CComboBox::GetCurSel() const {
  auto* h = Host();
  return h ? h->GetCurSel() : CB_ERR;
}

int CComboBox::SetCurSel(int index) {
  auto* h = Host();
  if (!h) return CB_ERR;
  if (index < 0 || index >= h->GetCount()) {
    h->SetCurSel(-1);
    return CB_ERR;
  }
  h->SetCurSel(index);
  return index;
}

void CComboBox::GetLBText(int index, CString& text) const {
  text = GetLBText(index);
}

CString CComboBox::GetLBText(int index) const {
  auto* h = Host();
  return h ? h->GetLBText(index) : CString();
}

namespace {

// The entries after `start` and then from the first, as the list's own searches go.
template <class Match>
int SearchAround(const CComboBox& box, int start, Match match) {
  const int count = box.GetCount();
  if (count <= 0) return CB_ERR;
  int first = start < 0 || start >= count ? 0 : start + 1;
  for (int n = 0; n < count; ++n) {
    int i = (first + n) % count;
    if (match(box.GetLBText(i))) return i;
  }
  return CB_ERR;
}

}  // namespace

int CComboBox::FindStringExact(int start, const char* text) const {
  return SearchAround(*this, start,
                      [text](const CString& entry) { return entry.CompareNoCase(text) == 0; });
}

int CComboBox::SelectString(int start, const char* prefix) {
  const size_t n = std::char_traits<char>::length(prefix ? prefix : "");
  int found = SearchAround(*this, start, [prefix, n](const CString& entry) {
    return static_cast<size_t>(entry.GetLength()) >= n &&
           strncasecmp(entry.c_str(), prefix ? prefix : "", n) == 0;
  });
  if (found != CB_ERR) SetCurSel(found);
  return found;
}

int CTabCtrl::InsertItem(int index, const char* text) {
  auto* h = Host();
  return h ? h->InsertString(index, text) : -1;
}

BOOL CTabCtrl::DeleteAllItems() {
  auto* h = Host();
  if (h) h->ResetContent();
  return h != nullptr;
}

int CTabCtrl::GetItemCount() const {
  auto* h = Host();
  return h ? h->GetCount() : 0;
}

int CTabCtrl::GetCurSel() const {
  auto* h = Host();
  return h ? h->GetCurSel() : -1;
}

int CTabCtrl::SetCurSel(int index) {
  auto* h = Host();
  if (!h || index < 0 || index >= h->GetCount()) return -1;
  int previous = h->GetCurSel();
  h->SetCurSel(index);
  return previous;
}

void CTabCtrl::SetMinTabWidth(int pixels) {
  if (auto* h = Host()) h->SetMinTabWidth(pixels);
}

// --- data exchange --------------------------------------------------------------

void DDX_Control(CDataExchange* dx, UINT id, CDlgControl& control) {
  control.Attach(dx->m_pDlgWnd->GetDlgItem(id));
}

void DDX_Text(CDataExchange* dx, UINT id, CString& value) {
  if (dx->Failed()) return;
  if (dx->m_bSaveAndValidate) {
    value = dx->m_pDlgWnd->GetDlgItemText(id);
  } else {
    dx->m_pDlgWnd->SetDlgItemText(id, value);
  }
}

void DDX_Text(CDataExchange* dx, UINT id, int& value) {
  if (dx->Failed()) return;
  if (!dx->m_bSaveAndValidate) {
    dx->m_pDlgWnd->SetDlgItemInt(id, value);
    return;
  }
  CString text = dx->m_pDlgWnd->GetDlgItemText(id);
  text.Trim();
  char* end = nullptr;
  errno = 0;
  long n = std::strtol(text.c_str(), &end, 10);
  if (text.IsEmpty() || *end != '\0' || errno == ERANGE || n < INT_MIN || n > INT_MAX) {
    AfxMessageBox("Please enter an integer.", MB_OK | MB_ICONEXCLAMATION);
    dx->Fail();
    return;
  }
  value = static_cast<int>(n);
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int min, int max) {
  if (dx->Failed() || !dx->m_bSaveAndValidate) return;
  if (value >= min && value <= max) return;
  CString text;
  text.Format("Please enter an integer between %d and %d.", min, max);
  AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
  dx->Fail();
}

// --- dialogs ----------------------------------------------------------------------

CDialog::CDialog(const DialogTemplate& tmpl, CWnd* parent) : tmpl_(tmpl) {
  SetParent(parent);
}

CDialog::~CDialog() = default;

INT_PTR CDialog::DoModal() {
  auto* host = dynamic_cast<DialogHost*>(GetWindowSystem());
  if (!host) return -1;
  SetHost(GetWindowSystem());
  running_ = host;
  int result = 0;
  {
    const ModalLoopScope dialog_loop;
    result = host->RunModal(this, tmpl_);
  }
  running_ = nullptr;
  items_.clear();
  SetHost(nullptr);
  return result;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

BOOL CDialog::UpdateData(BOOL save_and_validate) {
  CDataExchange dx(this, save_and_validate);
  DoDataExchange(&dx);
  return dx.Failed() ? FALSE : TRUE;
}

void CDialog::OnCommand(UINT id) {
  if (id == IDOK) {
    OnOK();
  } else if (id == IDCANCEL) {
    OnCancel();
  }
}

void CDialog::OnNotify(UINT id, UINT code) {
  if (code == BN_CLICKED) OnCommand(id);
}

void CDialog::EndDialog(int result) {
  if (running_) running_->EndModal(this, result);
}

DlgRect CDialog::ToPixels(const DlgItem& item, int char_cx, int char_cy) {
  // A horizontal unit is a quarter of the average character width, a vertical
  // unit an eighth of the character height.
  return DlgRect{item.x * char_cx / 4, item.y * char_cy / 8, item.cx * char_cx / 4,
                 item.cy * char_cy / 8};
}

void CDialog::BuildControls(DialogHost& host) {
  int char_cy = 0;
  host.DialogBaseUnits(&char_cx_, &char_cy);
  items_.clear();
  for (std::size_t i = 0; i < tmpl_.count; ++i) {
    const DlgItem& item = tmpl_.items[i];
    auto control = host.CreateDialogControl(this, item, ToPixels(item, char_cx_, char_cy));
    if (control) items_.push_back(std::make_unique<CDlgItem>(item, std::move(control)));
  }
}

int CDialog::AverageCharWidth() const {
  return char_cx_;
}

CDlgItem* CDialog::GetDlgItem(UINT id) const {
  for (const auto& item : items_) {
    if (item->GetDlgCtrlID() == id) return item.get();
  }
  return nullptr;
}

void CDialog::SetDlgItemText(UINT id, const char* text) {
  if (CDlgItem* item = GetDlgItem(id)) item->Control()->SetText(text);
}

void CDialog::SetDlgItemInt(UINT id, int value) {
  CString text;
  text.Format("%d", value);
  SetDlgItemText(id, text);
}

CString CDialog::GetDlgItemText(UINT id) const {
  CDlgItem* item = GetDlgItem(id);
  return item ? item->Control()->GetText() : CString();
}

UINT CDialog::IsDlgButtonChecked(UINT id) const {
  CDlgItem* item = GetDlgItem(id);
  return item ? item->Control()->GetCheck() : BST_UNCHECKED;
}

void CDialog::CheckDlgButton(UINT id, UINT check) {
  if (CDlgItem* item = GetDlgItem(id)) item->Control()->SetCheck(check);
}

// --- file dialogs -------------------------------------------------------------------

CFileDialog::CFileDialog(BOOL open, const char* default_extension, const char* file_name,
                         DWORD flags, const char* filter, CWnd*) {
  request_.open = open != FALSE;
  request_.must_exist = (flags & OFN_FILEMUSTEXIST) != 0;
  request_.default_extension = default_extension;
  request_.file_name = file_name;
  request_.filter = filter;
}

INT_PTR CFileDialog::DoModal() {
  auto* host = dynamic_cast<DialogHost*>(GetWindowSystem());
  if (!host) return IDCANCEL;
  const ModalLoopScope dialog_loop;
  return host->RunFileDialog(request_, &path_);
}
