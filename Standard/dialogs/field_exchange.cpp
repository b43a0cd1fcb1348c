#include "field_exchange.h"

#include <cstdlib>

void DDX_LeadingInt(CDataExchange* dx, UINT id, int& value) {
  if (dx->m_bSaveAndValidate) {
    value = static_cast<int>(std::strtol(dx->m_pDlgWnd->GetDlgItemText(id), nullptr, 10));
  } else {
    dx->m_pDlgWnd->SetDlgItemInt(id, value);
  }
}

void DDX_LeadingInt(CDataExchange* dx, UINT id, SHORT& value) {
  int wide = value;
  DDX_LeadingInt(dx, id, wide);
  value = static_cast<SHORT>(wide);
}

void DDX_LeadingDouble(CDataExchange* dx, UINT id, double& value) {
  if (dx->m_bSaveAndValidate) {
    value = std::atof(dx->m_pDlgWnd->GetDlgItemText(id));
  } else {
    CString text;
    text.Format("%g", value);
    dx->m_pDlgWnd->SetDlgItemText(id, text);
  }
}

void DDX_CheckFlag(CDataExchange* dx, UINT id, int& value) {
  if (dx->m_bSaveAndValidate) {
    value = dx->m_pDlgWnd->IsDlgButtonChecked(id) == BST_CHECKED ? 1 : 0;
  } else {
    dx->m_pDlgWnd->CheckDlgButton(id, value ? BST_CHECKED : BST_UNCHECKED);
  }
}
