#include <iterator>

#include "../dialogs/inddialog.h"
#include "../dialogs/setupdlg.h"
#include "../indicator/tessmarkdoc.h"
#include "../platform/core/archive.h"
#include "../platform/core/messagebox.h"
#include "../platform/module/program_end.h"
#include "../platform/shell/folders.h"
#include "../platform/sync/handle.h"
#include "../platform/window/keystate.h"
#include "aboutdlg.h"
#include "childfrm.h"
#include "listener_sizing.h"
#include "logger.h"
#include "mainfrm.h"
#include "tessmark_app.h"
#include "tessmarkview.h"

namespace {

constexpr const char* kRegistryKey = "Halvorik Scale Mfg";
constexpr UINT kRepairPrompt = 61235;
constexpr UINT kCompactPrompt = 61233;
constexpr UINT kErasePrompt = 61237;
constexpr UINT kEraseConfirm = 61238;

struct AppCommand {
  UINT id;
  void (CTessmarkApp::*handler)();
};

constexpr AppCommand kAppCommands[] = {
    {ID_APP_ABOUT, &CTessmarkApp::OnAppAbout},
    {ID_REPAIR_DATABASE, &CTessmarkApp::OnRepairDatabase},
    {ID_COMPACT_DATABASE, &CTessmarkApp::OnCompactDatabase},
    {ID_ERASE_TRANSACTIONS, &CTessmarkApp::OnEraseTransactions},
    {ID_SETUP_INDICATORS, &CTessmarkApp::OnSetupIndicators},
    {ID_GENERAL_SETUP, &CTessmarkApp::OnGeneralSetup},
    {ID_OPEN_INDICATORS, &CTessmarkApp::OpenIndicatorWindows},
};

}  // namespace

CTessmarkApp::CTessmarkApp() : ServiceName(kServiceName) {}

BOOL CTessmarkApp::InitInstance() {
  BOOL running = FALSE;
  CString why;
  InstanceMutex = CreateInstanceMutex(AppName, &running, &why);
  auto* shell = dynamic_cast<ShellHost*>(GetWindowSystem());
  if (running) {
    // The running copy looks at its own windows and comes forward when its title fits.
    if (!shell || shell->KnockOnRunningCopy(AppName)) {
      // The running copy took the start over: nothing failed.
      RefusedStartStatus = 0;
      return FALSE;
    }
    AfxMessageBox("Another copy of Tarvex is running but does not answer; this copy ends.",
                  MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  if (!InstanceMutex) {
    // Without the lock a second copy could open the same ports and files.
    CString text;
    text.Format("Tarvex cannot make sure it runs only once (%s); this copy ends.", why.c_str());
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  if (shell) shell->ListenForKnocks(AppName, [] { EnumWindows(&FindRunningInstanceProc, 0); });

  CommDisabled = GetKeyState(VK_SHIFT) < 0 ? 1 : 0;

  SetRegistryKey(kRegistryKey);
  m_pszProfileName = AppName;
  LoadStdProfileSettings(4);

  AddDocTemplate(new CMultiDocTemplate(IDR_TESSMARKTYPE, RUNTIME_CLASS_DOC(CTessmarkDoc),
                                       RUNTIME_CLASS_FRAME(CChildFrame),
                                       RUNTIME_CLASS_VIEW(CTessmarkView)));

  auto* frame = new CMainFrame;
  if (!frame->LoadFrame(IDR_MAINFRAME)) {
    delete frame;
    return FALSE;
  }
  m_pMainWnd = frame;
  // The tray icon is the way to the frame; on a desktop without a tray the
  // frame shows from the start.
  frame->ShowWindow(frame->TrayIconShown ? SW_HIDE : SW_SHOW);

  ProgramFolder = ProgramFolderOf(GetModuleFileNameA());
  DataFolder = ChooseDataFolder(ProgramFolder, CommonAppDataFolder());
  theLogger = new CLogger(DataFolder + "log.txt");
  NetworkClients = SizeListenersToOpenFileLimit();

  try {
    Config.Load();
  } catch (const CArchiveException& e) {
    // A damaged configuration is reported; start-up goes on with what was read.
    AfxMessageBox(e.GetErrorMessage(), MB_OK | MB_ICONEXCLAMATION);
  }

  frame->PostMessage(WM_COMMAND, ID_OPEN_INDICATORS, 0);
  frame->PostMessage(WM_START_DDE_SERVER, 0, 0);
  return TRUE;
}

int CTessmarkApp::ExitInstance() {
  // Done already when the main window closed; an end without it does it here.
  RunProgramEndTasks();
  CloseInstanceMutex(InstanceMutex);
  InstanceMutex = nullptr;
  return CWinApp::ExitInstance();
}

BOOL CTessmarkApp::OnCmdMsg(UINT id) {
  for (const AppCommand& c : kAppCommands) {
    if (c.id == id) {
      (this->*c.handler)();
      return TRUE;
    }
  }
  return CWinApp::OnCmdMsg(id);
}

void CTessmarkApp::OpenIndicatorWindows() {
  if (!m_pMainWnd) return;
  for (int i = 0; i < kMaxIndicators; ++i) {
    if (!(Config.AutoOpenMask & (1u << i))) continue;
    NewIndicatorIndex = i;
    m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_NEW, 0);
  }
  m_pMainWnd->SendMessage(WM_COMMAND, ID_WINDOW_TILE_HORZ, 0);
}

void CTessmarkApp::OnAppAbout() {
  RunAboutDialog();
}

void CTessmarkApp::OnRepairDatabase() {
  AfxMessageBox(kRepairPrompt, MB_YESNO | MB_ICONQUESTION);
}

void CTessmarkApp::OnCompactDatabase() {
  AfxMessageBox(kCompactPrompt, MB_YESNO | MB_ICONQUESTION);
}

void CTessmarkApp::OnEraseTransactions() {
  if (AfxMessageBox(kErasePrompt, MB_YESNO | MB_ICONQUESTION) == IDYES) {
    AfxMessageBox(kEraseConfirm, MB_YESNO | MB_ICONQUESTION);
  }
}

void CTessmarkApp::OnSetupIndicators() {
  if (RunIndicatorSetupDialog() != IDOK) return;
  CloseAllDocuments(FALSE);
  Sleep(kIndicatorReopenDelayMs);
  if (m_pMainWnd) m_pMainWnd->PostMessage(WM_COMMAND, ID_OPEN_INDICATORS, 0);
}

void CTessmarkApp::OnGeneralSetup() {
  RunGeneralSetupDialog();
}

int CTessmarkApp::RunIndicatorSetupDialog() {
  CIndDialog dialog(Config);
  return static_cast<int>(dialog.DoModal());
}

int CTessmarkApp::RunGeneralSetupDialog() {
  CSetupDlg dialog(Config);
  return static_cast<int>(dialog.DoModal());
}

int CTessmarkApp::RunAboutDialog() {
  CAboutDlg dialog;
  return static_cast<int>(dialog.DoModal());
}
