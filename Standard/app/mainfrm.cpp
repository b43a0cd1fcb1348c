#include "mainfrm.h"

#include <cstdio>
#include <iterator>

#include "../netserver/netserver.h"
#include "../platform/core/at_rest.h"
#include "../platform/core/messagebox.h"
#include "../platform/module/program_check.h"
#include "../platform/module/program_end.h"
#include "../platform/shell/folders.h"
#include "doclist.h"
#include "logger.h"
#include "speech.h"
#include "tessmark_app.h"

namespace {

constexpr UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM,
                                ID_INDICATOR_SCRL};
constexpr UINT kErrorLoadingIcon = 61217;
constexpr UINT kDdeInitFailed = 61216;
constexpr UINT kExitQuestion = 61219;
constexpr const char* kTrayTip = "Halvorik Tarvex";
constexpr const char* kUserGuide = "TARVEX20.mht";

// The program folder without its last separator (the frame is made before
// start-up sets ProgramFolder).
CString ModuleFolder() {
  const CString folder = ProgramFolderOf(GetModuleFileNameA());
  return folder.Left(folder.GetLength() - 1);
}

}  // namespace

CMainFrame::CMainFrame() {
  ResetSpeechState();
  theLogger = nullptr;
}

CMainFrame::~CMainFrame() {
  FreeDocList();
  // The indicators are closed; what the plug-ins still hold for the user is
  // dealt with now, while the log can still say where it went.
  RunProgramEndTasks();
  if (theLogger) {
    delete theLogger;
    theLogger = nullptr;
  }
}

BOOL CMainFrame::PreCreateWindow() {
  return CMDIFrameWnd::PreCreateWindow() ? TRUE : FALSE;
}

LRESULT CMainFrame::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_TRAY_NOTIFY:
      return OnTrayNotify(wp, lp);
    case WM_START_DDE_SERVER:
      return OnStartDdeServer(wp, lp);
    case WM_SERVER_SOCKET:
      OnServerSocketEvent(this, static_cast<SOCKET>(wp), lp);
      return 0;
    case WM_SERVER_NOTIFY:
      return OnServerNotify(wp, lp);
    default:
      return CMDIFrameWnd::WindowProc(msg, wp, lp);
  }
}

BOOL CMainFrame::OnCmdMsg(UINT id) {
  if (id == ID_USER_GUIDE) {
    OnUserGuide();
    return TRUE;
  }
  return CMDIFrameWnd::OnCmdMsg(id);
}

int CMainFrame::OnCreate() {
  if (CMDIFrameWnd::OnCreate() == -1) return -1;
  if (!StatusBar.Create(this) ||
      !StatusBar.SetIndicators(kIndicators, static_cast<int>(std::size(kIndicators)))) {
    return -1;
  }
  HICON icon = LoadImageA(nullptr, IDR_MAINFRAME, IMAGE_ICON, 16, 16, 0);
  if (!icon) AfxMessageBox(kErrorLoadingIcon, MB_OK);
  TrayIconShown = TrayMessage(NIM_ADD, ID_TRAY_ICON, icon, kTrayTip);

  if (DdeInitializeA(
          &DdeInst, &DdeCallback,
          APPCLASS_STANDARD | CBF_FAIL_POKES | CBF_SKIP_REGISTRATIONS | CBF_SKIP_UNREGISTRATIONS,
          0) != DMLERR_NO_ERROR) {
    AfxMessageBox(kDdeInitFailed, MB_OK | MB_ICONEXCLAMATION);
  }

  // The program folder is not known yet at this point of start-up: take the
  // program file's own folder.
  BuildSpeechPath(ModuleFolder() + "/");
  SetSpeechWindow(this);
  SetTimer(PROGRAM_CHECK_TIMER_ID, kProgramCheckPeriodMs);
  return 0;
}

BOOL CMainFrame::TrayMessage(DWORD message, UINT id, HICON icon, const char* tip) {
  NOTIFYICONDATAA data;
  data.cbSize = NOTIFYICONDATA_SIZE;
  data.hWnd = this;
  data.uID = id;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = WM_TRAY_NOTIFY;
  data.hIcon = icon;
  if (tip) {
    std::snprintf(data.szTip, sizeof data.szTip, "%s", tip);  // at most 127 characters
  }
  BOOL result = Shell_NotifyIconA(message, &data);
  if (icon) DestroyIcon(icon);
  return result;
}

void CMainFrame::OnClose() {
  if (AfxMessageBox(kExitQuestion, MB_YESNO | MB_ICONQUESTION) == IDYES) {
    OnEndSession(TRUE);
    return;
  }
  if (TrayIconShown) ShowWindow(SW_HIDE);
}

void CMainFrame::OnEndSession(BOOL ending) {
  if (!ending) return;
  TrayMessage(NIM_DELETE, ID_TRAY_ICON, nullptr, nullptr);
  CMDIFrameWnd::OnEndSession(TRUE);  // closes every document, destroys and deletes this frame
}

LRESULT CMainFrame::OnTrayNotify(WPARAM, LPARAM mouse_msg) {
  if (mouse_msg == WM_LBUTTONDOWN || mouse_msg == WM_RBUTTONDOWN) {
    ShowWindow(SW_SHOW);
    ShowWindow(SW_RESTORE);
  }
  return 0;
}

LRESULT CMainFrame::OnStartDdeServer(WPARAM, LPARAM) {
  // The application's ServiceName is this fixed name and never changes.
  DdeServiceHsz = DdeCreateStringHandleA(DdeInst, CTessmarkApp::kServiceName, CP_WINANSI);
  DdeNameService(DdeInst, DdeServiceHsz, nullptr, DNS_REGISTER);
  XlTableFormat = RegisterClipboardFormatA("XlTable");
  StartOutputServer();
  return 0;
}

void CMainFrame::StartOutputServer() {
  auto* app = dynamic_cast<CTessmarkApp*>(AfxGetApp());
  if (!app) return;
  // The port is kept in 16 signed bits: a stored -25536 is port 40000.
  auto port = static_cast<USHORT>(app->Config.TCPServerPort);
  if (port == 0) return;
  CString web_root = DataFolder + "WebPages";
  ServerConfig config{this, WM_SERVER_SOCKET, WM_SERVER_NOTIFY,
                      port, web_root,         app->NetworkClients};
  // A failed start has logged its reason; the program runs on without the server.
  StartHttpServer(&config);
}

LRESULT CMainFrame::OnServerNotify(WPARAM code, LPARAM lp) {
  // Only the log texts are kept: a closing client has its own log line, and
  // no client input reaches the file sending.
  if (code == NOTIFY_LOG) {
    const char* text = reinterpret_cast<const char*>(lp);
    LogMessage(text);
    std::fprintf(stderr, "%s\n", text);
  }
  return 0;
}

void CMainFrame::OnTimer(UINT_PTR id) {
  if (id == SPEECH_TIMER_ID) {
    if (SpeechQueue[SpeechQueuePos] != 0) PlayNextSpeechToken();
    return;
  }
  if (id == PROGRAM_CHECK_TIMER_ID) {
    // Not from a box's loop or under a plug-in's call: a check may end an
    // office or call into a plug-in's module while that call is on the stack.
    if (ProgramAtRest()) RunProgramCheckTasks();
    return;
  }
  CMDIFrameWnd::OnTimer(id);
}

void CMainFrame::OnDestroy() {
  KillTimer(PROGRAM_CHECK_TIMER_ID);
  StopHttpServer();
  StopSpeechTimer();
  SetSpeechWindow(nullptr);
  DdeNameService(DdeInst, DdeServiceHsz, nullptr, DNS_UNREGISTER);
  DdeFreeStringHandle(DdeInst, DdeServiceHsz);
  DdeServiceHsz = nullptr;
  DdeUninitialize(DdeInst);
  // A later frame (a test's, or after a restart) can start a new instance.
  DdeInst = 0;
  CMDIFrameWnd::OnDestroy();
}

void CMainFrame::OnUserGuide() {
  CString path;
  path.Format("%s/%s", ModuleFolder().c_str(), kUserGuide);
  ShellExecuteA(this, "open", path, nullptr, "", SW_HIDE);
}
