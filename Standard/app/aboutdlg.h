// The About box: product, version and build, the maker, and a button that
// opens the maker's web address in the user's browser.
#pragma once

#include "platform/window/dialog.h"

constexpr UINT IDD_ABOUTBOX = 100;
constexpr UINT IDC_ABOUT_WEB_LINK = 1086;
constexpr UINT IDC_ABOUT_VERSION = 1087;

// What the box shows.
extern const char AboutVersionText[];
extern const char MakerWebAddress[];
extern const DialogTemplate AboutBoxTemplate;

class CAboutDlg : public CDialog {
 public:
  CAboutDlg();
  ~CAboutDlg() override;

  // Fills the version text; TRUE.
  BOOL OnInitDialog() override;
  void OnCommand(UINT id) override;
  // Opens the maker's address; the box stays open and a failure shows nothing.
  void OnWebLink();

  CDlgItem* VersionText = nullptr;  // control 1087, bound when the box opens
};
