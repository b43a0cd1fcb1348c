#include "aboutdlg.h"

#include <iterator>

#include "browser.h"

namespace {

constexpr UINT IDC_STATIC = 0xFFFF;  // labels that nothing addresses
constexpr char kProduct[] = "Halvorik Tarvex Server";
constexpr char kMaker[] = "Halvorik Scale Mfg Co\n27 Weighbridge Lane\nCarrow Industrial Estate";
constexpr char kMakerLine[] = "Tarvex is made by Halvorik Scale Mfg Co";

// The box's controls in dialog units.
constexpr DlgItem kAboutItems[] = {
    {IDC_STATIC, DlgItemKind::Icon, "128", 7, 7, 20, 20},
    {IDC_STATIC, DlgItemKind::Static, kProduct, 53, 10, 209, 8, DS_CENTERED_TEXT},
    {IDOK, DlgItemKind::DefPushButton, "OK", 312, 7, 50, 14},
    {IDC_STATIC, DlgItemKind::Static, "Product:", 7, 39, 28, 8},
    {IDC_STATIC, DlgItemKind::Static, kProduct, 7, 49, 146, 19, DS_SUNKEN_TEXT},
    {IDC_STATIC, DlgItemKind::Static, "Version:", 163, 39, 26, 8},
    {IDC_ABOUT_VERSION, DlgItemKind::Static, "", 163, 49, 140, 19, DS_SUNKEN_TEXT},
    {IDC_STATIC, DlgItemKind::Static, "Manufacturer:", 7, 74, 45, 8},
    {IDC_STATIC, DlgItemKind::Static, kMaker, 7, 84, 146, 32, DS_SUNKEN_TEXT},
    {IDC_ABOUT_WEB_LINK, DlgItemKind::PushButton, MakerWebAddress, 7, 124, 296, 13},
    {IDC_STATIC, DlgItemKind::Static, kMakerLine, 7, 142, 296, 8, DS_CENTERED_TEXT},
};

}  // namespace

const char AboutVersionText[] = "Version 2.30.1\nCompiled May 24 2017 09:31:41";
const char MakerWebAddress[] = "http://www.halvorik.example/";
const DialogTemplate AboutBoxTemplate = {IDD_ABOUTBOX, "About Tarvex", 369,
                                         157,          kAboutItems,    std::size(kAboutItems)};

CAboutDlg::CAboutDlg() : CDialog(AboutBoxTemplate) {}

CAboutDlg::~CAboutDlg() = default;

BOOL CAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  VersionText = GetDlgItem(IDC_ABOUT_VERSION);
  SetDlgItemText(IDC_ABOUT_VERSION, AboutVersionText);
  return TRUE;
}

void CAboutDlg::OnCommand(UINT id) {
  if (id == IDC_ABOUT_WEB_LINK) {
    OnWebLink();
    return;
  }
  CDialog::OnCommand(id);
}

void CAboutDlg::OnWebLink() {
  (void)OpenInBrowser(MakerWebAddress, SW_SHOW);
}
