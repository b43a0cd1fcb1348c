// The program's main frame: hidden behind its tray icon, it owns the status bar,
// the DDE instance and service name, the speech timer and the document list,
// and deletes the application logger when it goes.
#pragma once

#include "../platform/dde/ddeml.h"
#include "../platform/window/frame.h"
#include "../platform/window/shellapi.h"

constexpr UINT WM_TRAY_NOTIFY = WM_USER + 1;
constexpr UINT WM_START_DDE_SERVER = WM_USER + 2;
// The network output server's socket events and notifications.
constexpr UINT WM_SERVER_SOCKET = WM_USER + 10;
constexpr UINT WM_SERVER_NOTIFY = WM_USER + 11;
constexpr UINT ID_TRAY_ICON = 11004;
constexpr UINT ID_USER_GUIDE = 32795;
constexpr UINT IDR_MAINFRAME = 128;
// The program-wide checks of the plug-ins (an office left to the user is ended
// once its workbook is closed) run on a timer of the frame's own, every
// 10 seconds, whether or not an indicator holds an output.
constexpr UINT_PTR PROGRAM_CHECK_TIMER_ID = 4301;
constexpr UINT kProgramCheckPeriodMs = 10000;

// Set by OnCreate; every DDE call of the program uses it.
extern DWORD DdeInst;
// The registered service name, made by OnStartDdeServer.
extern HSZ DdeServiceHsz;
// The "XlTable" clipboard format, registered by OnStartDdeServer.
extern UINT XlTableFormat;

// The DDE server's callback (answers connects, requests and advise loops per topic).
HDDEDATA DdeCallback(UINT type, UINT fmt, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                     ULONG_PTR data1, ULONG_PTR data2);

class CMainFrame : public CMDIFrameWnd {
 public:
  CMainFrame();
  ~CMainFrame() override;

  BOOL PreCreateWindow() override;
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
  BOOL OnCmdMsg(UINT id) override;

  int OnCreate() override;
  // Asks "Exit Tarvex?": Yes removes the tray icon and closes everything, No
  // hides the frame behind its tray icon (stays shown where there is no tray).
  void OnClose() override;
  // The session ends (a logout, a stop signal): the program ends as on Yes to
  // "Exit Tarvex?", asking nothing.
  void OnEndSession(BOOL ending) override;
  void OnTimer(UINT_PTR id) override;
  void OnDestroy() override;
  void OnUserGuide();
  LRESULT OnTrayNotify(WPARAM id, LPARAM mouse_msg);
  LRESULT OnStartDdeServer(WPARAM wp, LPARAM lp);
  // Starts the network output server on the configured port; port 0 keeps it closed.
  void StartOutputServer();
  LRESULT OnServerNotify(WPARAM code, LPARAM lp);

  // Adds (NIM_ADD) or removes (NIM_DELETE) the tray icon; destroys `icon` afterwards.
  BOOL TrayMessage(DWORD message, UINT id, HICON icon, const char* tip);

  CStatusBar StatusBar;
  // Whether the desktop took the tray icon. Without one, a hidden frame could
  // not be reached at all, so the frame stays in view.
  BOOL TrayIconShown = FALSE;
};
