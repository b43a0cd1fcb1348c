// The application object's base: it owns the document templates, runs the
// message loop and takes the commands nobody else handled.
#pragma once

#include <memory>
#include <vector>

#include "../core/cstring.h"
#include "doctemplate.h"
#include "frame.h"
#include "wnd.h"

class CWinApp : public CCmdTarget {
 public:
  // The one application registers itself: AfxGetApp returns it.
  CWinApp();
  ~CWinApp() override;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  virtual BOOL InitInstance() { return TRUE; }
  // The exit status when InitInstance refuses the start: a copy that did not
  // run fails, unless its start was handed to another copy (0).
  int RefusedStartStatus = 1;
  virtual int ExitInstance() { return 0; }
  // Runs the window system's message loop; returns the exit code.
  virtual int Run();

  // New document (57600) and Exit (57665).
  BOOL OnCmdMsg(UINT id) override;
  void OnFileNew();
  void OnAppExit();

  // Takes ownership of the template.
  void AddDocTemplate(CMultiDocTemplate* tmpl);
  CMultiDocTemplate* GetFirstDocTemplate() const;
  void CloseAllDocuments(BOOL end_session);

  // Profile settings go to "<key>/<AppName>.ini" under the user's configuration folder.
  void SetRegistryKey(const char* key);
  // Reads the recent-file list (at most `max_mru` entries) from the profile.
  void LoadStdProfileSettings(UINT max_mru = 4);
  const std::vector<CString>& RecentFiles() const { return recent_files_; }
  CString ProfilePath() const;

  CWnd* m_pMainWnd = nullptr;
  CString m_pszRegistryKey;
  CString m_pszProfileName;

 private:
  std::vector<std::unique_ptr<CMultiDocTemplate>> templates_;
  std::vector<CString> recent_files_;
};

CWinApp* AfxGetApp();
