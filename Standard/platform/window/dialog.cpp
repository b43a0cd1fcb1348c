#include "dialog.h"

#include "frame.h"

CDlgItem::~CDlgItem() = default;

CDialog::CDialog(const DialogTemplate& tmpl, CWnd* parent) : tmpl_(tmpl) {
  SetParent(parent);
}

CDialog::~CDialog() = default;

INT_PTR CDialog::DoModal() {
  auto* host = dynamic_cast<DialogHost*>(GetWindowSystem());
  if (!host) return -1;
  SetHost(GetWindowSystem());
  running_ = host;
  int result = host->RunModal(this, tmpl_);
  running_ = nullptr;
  items_.clear();
  SetHost(nullptr);
  return result;
}

void CDialog::OnCommand(UINT id) {
  if (id == IDOK) {
    OnOK();
  } else if (id == IDCANCEL) {
    OnCancel();
  }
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
  int char_cx = 0;
  int char_cy = 0;
  host.DialogBaseUnits(&char_cx, &char_cy);
  items_.clear();
  for (std::size_t i = 0; i < tmpl_.count; ++i) {
    const DlgItem& item = tmpl_.items[i];
    auto control = host.CreateDialogControl(this, item, ToPixels(item, char_cx, char_cy));
    if (control) items_.push_back(std::make_unique<CDlgItem>(item, std::move(control)));
  }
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
