/*
 * Implements the application object. The constructor registers the instance that AfxGetApp
 * returns. Run hands control to the window system's message loop when that system is a FrameHost.
 * OnCmdMsg answers New and Exit. Added templates are owned here and closed together. The profile
 * path joins the user configuration folder, registry key and profile name, and
 * LoadStdProfileSettings fills the recent-file list from that file.
 */
#include "winapp.h"

#include <algorithm>
#include <fstream>
#include <string>

#include "../shell/folders.h"

namespace {

CWinApp* the_app = nullptr;

}  // namespace

CWinApp::CWinApp() {
  the_app = this;
}

CWinApp::~CWinApp() {
  // Clears the registration only while this object is still the registered one, so a newer
  // application object stays in place.
  if (the_app == this) the_app = nullptr;
}

CWinApp* AfxGetApp() {
  return the_app;
}

int CWinApp::Run() {
  auto* frames = dynamic_cast<FrameHost*>(GetWindowSystem());
  // Returns -1 when the window system offers no frame loop to run.
  return frames ? frames->Run() : -1;
}

BOOL CWinApp::OnCmdMsg(UINT id) {
  switch (id) {
    case ID_FILE_NEW:
      OnFileNew();
      return TRUE;
    case ID_APP_EXIT:
      OnAppExit();
      return TRUE;
    default:
      return FALSE;
  }
}

void CWinApp::OnFileNew() {
  if (CMultiDocTemplate* tmpl = GetFirstDocTemplate()) tmpl->OpenDocumentFile(nullptr);
}

void CWinApp::OnAppExit() {
  // Exit is the same as closing the main window, question and all.
  if (m_pMainWnd) m_pMainWnd->SendMessage(WM_CLOSE);
}

void CWinApp::AddDocTemplate(CMultiDocTemplate* tmpl) {
  templates_.emplace_back(tmpl);
}

CMultiDocTemplate* CWinApp::GetFirstDocTemplate() const {
  return templates_.empty() ? nullptr : templates_.front().get();
}

void CWinApp::CloseAllDocuments(BOOL end_session) {
  for (auto& tmpl : templates_) tmpl->CloseAllDocuments(end_session);
}

void CWinApp::SetRegistryKey(const char* key) {
  m_pszRegistryKey = key ? key : "";
}

CString CWinApp::ProfilePath() const {
  return UserConfigFolder() + m_pszRegistryKey + "/" + m_pszProfileName + ".ini";
}

void CWinApp::LoadStdProfileSettings(UINT max_mru) {
  // [Recent File List] File1=... FileN=...; a missing file is an empty list.
  recent_files_.clear();
  std::ifstream in(ProfilePath().c_str());
  std::string line;
  bool in_section = false;
  while (std::getline(in, line)) {
    // Drops a trailing CR so a profile saved with CR LF endings still matches the section header.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      in_section = line == "[Recent File List]";
      continue;
    }
    if (!in_section || line.rfind("File", 0) != 0) continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Example: "File3=/a/b" gives eq 5, so substr(4, 1) is "3" and n is 3. The entry is kept when
    // max_mru is at least 3 and text follows '='. Entries keep their file order, not their
    // numbers.
    int n = std::atoi(line.substr(4, eq - 4).c_str());
    if (n >= 1 && static_cast<UINT>(n) <= max_mru && eq + 1 < line.size()) {
      recent_files_.emplace_back(line.substr(eq + 1));
    }
  }
}
