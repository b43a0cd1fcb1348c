// Frame windows: the MDI main frame with its client area of child frames, the
// child frames that hold one view each, and the status bar. The toolkit makes
// the real windows through a FrameHost; command routing and the class library's
// own frame commands live here.
#pragma once

#include <vector>

#include "../core/cstring.h"
#include "wnd.h"

class CMDIFrameWnd;
class CMDIChildWnd;
class CStatusBar;
class CDocument;

// Commands the class library's frames and application answer themselves.
constexpr UINT ID_FILE_NEW = 57600;
constexpr UINT ID_FILE_OPEN = 57601;
constexpr UINT ID_WINDOW_ARRANGE = 57649;
constexpr UINT ID_WINDOW_CASCADE = 57650;
constexpr UINT ID_WINDOW_TILE_HORZ = 57651;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT ID_NEXT_PANE = 57680;
constexpr UINT ID_PREV_PANE = 57681;
constexpr UINT ID_VIEW_STATUS_BAR = 59393;
constexpr UINT ID_SEPARATOR = 0;
constexpr UINT ID_INDICATOR_CAPS = 59137;
constexpr UINT ID_INDICATOR_NUM = 59138;
constexpr UINT ID_INDICATOR_SCRL = 59139;
// The message pane's idle text.
constexpr UINT AFX_IDS_IDLEMESSAGE = 57345;
constexpr UINT AFX_IDW_STATUS_BAR = 59393;

constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr DWORD FWS_ADDTOTITLE = 0x00008000;

// What a toolkit offers for frames, beside its WndHost. User-interface thread only.
class FrameHost {
 public:
  virtual ~FrameHost() = default;
  // The main window with an MDI client area, menu and accelerators `resource_id`.
  // WM_CREATE reaches the frame; false when it answered -1.
  virtual bool CreateMDIFrame(CMDIFrameWnd* frame, UINT resource_id) = 0;
  // A child window in the main frame's client area around `view`; WM_CREATE
  // reaches the child, then the view. False when either answered -1.
  virtual bool CreateMDIChild(CMDIFrameWnd* main, CMDIChildWnd* child, CView* view) = 0;
  virtual void MDIActivate(CMDIFrameWnd* main, CMDIChildWnd* child) = 0;
  virtual CMDIChildWnd* MDIGetActive(const CMDIFrameWnd* main) const = 0;
  // ID_WINDOW_TILE_HORZ, ID_WINDOW_CASCADE, ID_WINDOW_ARRANGE, ID_NEXT_PANE, ID_PREV_PANE.
  virtual void MDIArrange(CMDIFrameWnd* main, UINT command) = 0;
  virtual bool CreateStatusBar(CFrameWnd* frame, CStatusBar* bar) = 0;
  virtual void SetStatusPanes(CStatusBar* bar, const std::vector<CString>& texts) = 0;
  // Runs the message loop until Quit; returns Quit's code.
  virtual int Run() = 0;
  virtual void Quit(int code) = 0;
};

// The toolkit installed at start-up (null before): new frames take it as their host.
void SetWindowSystem(WndHost* host);
WndHost* GetWindowSystem();
// The frame services of a window's host, or null when it has none.
FrameHost* GetFrameHost(const CWnd* wnd);
// Ends the message loop of the window system.
void PostQuitMessage(int code);

class CFrameWnd : public CWnd {
 public:
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
  // The frame's own commands: the status bar switch.
  BOOL OnCmdMsg(UINT id) override;

  virtual int OnCreate() { return 0; }
  // Base close: the main window closes every document and ends the program; a
  // child frame closes its document.
  virtual void OnClose();
  // The session ends (`ending`): the main window ends the program as its close
  // does, asking nothing.
  virtual void OnEndSession(BOOL ending) { (void)ending; }
  virtual void OnDestroy() {}
  virtual void OnTimer(UINT_PTR id) { (void)id; }
  // Sets the caption from the active document.
  virtual void OnUpdateFrameTitle() {}
  virtual BOOL PreCreateWindow() { return TRUE; }

  void SetStatusBar(CStatusBar* bar) { status_bar_ = bar; }

  void PostNcDestroy() override;
  // Frames delete themselves when their window is gone (they are made with new).
  BOOL m_bAutoDelete = TRUE;

 protected:
  // The title given at loading (string `resource_id`).
  CString base_title_;

 private:
  CStatusBar* status_bar_ = nullptr;
};

class CMDIChildWnd : public CFrameWnd {
 public:
  CView* GetActiveView() const { return view_; }
  CDocument* GetActiveDocument() const;
  // Set by the template when it places the view.
  void SetView(CView* view, bool owns_view);
  UINT GetMenuId() const { return menu_id_; }
  void SetMenuId(UINT id) { menu_id_ = id; }

  // The view, then its document.
  BOOL RouteCommand(UINT id) override;
  BOOL RouteCmdUI(CCmdUI* ui) override;
  void OnClose() override;
  void OnUpdateFrameTitle() override;
  void PostNcDestroy() override;

 private:
  CView* view_ = nullptr;
  bool owns_view_ = false;
  UINT menu_id_ = 0;
};

class CMDIFrameWnd : public CFrameWnd {
 public:
  // Makes the window with menu, accelerators and title `resource_id`; FALSE when
  // there is no window system or OnCreate refused.
  BOOL LoadFrame(UINT resource_id, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE);
  CMDIChildWnd* MDIGetActive() const;
  void MDIActivate(CMDIChildWnd* child);
  // The active child, its view and document, then this frame, then the application.
  BOOL RouteCommand(UINT id) override;
  BOOL RouteCmdUI(CCmdUI* ui) override;
  // Tile, cascade, arrange, next and previous pane, then the status bar switch.
  BOOL OnCmdMsg(UINT id) override;
  // "Title - Document" while a child is active, the title alone otherwise.
  void OnUpdateFrameTitle() override;
  void OnClose() override;
  // Closes every document and ends the program, as the base close does.
  void OnEndSession(BOOL ending) override;
};

class CStatusBar : public CWnd {
 public:
  BOOL Create(CFrameWnd* parent, DWORD style = 0, UINT id = AFX_IDW_STATUS_BAR);
  // One pane per id: ID_SEPARATOR is the message pane, other ids show their string.
  BOOL SetIndicators(const UINT* ids, int count);
  BOOL SetPaneText(int index, const char* text);
  CString GetPaneText(int index) const;
  int GetCount() const { return static_cast<int>(panes_.size()); }

 private:
  std::vector<CString> panes_;
};
