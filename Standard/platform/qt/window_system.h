// The window layer over Qt Widgets: posted messages as Qt events, timers by id,
// the MDI main frame and its child frames, views that paint through a CDC, child
// controls, the status bar, menus and accelerators from tables, the tray icon and
// the knock of a second copy. Create it after QApplication and install it with
// Install(); every window the program makes then lives here.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "../window/dc.h"
#include "../window/dialog.h"
#include "../window/frame.h"
#include "../window/richedit.h"
#include "../window/shellapi.h"
#include "../window/wnd.h"
#include "posted_event_pool.h"

class QMenu;
class QTimer;
class QMdiArea;
class QMdiSubWindow;
class QMainWindow;
class QLabel;
class QSystemTrayIcon;
class QLocalServer;

class QtWindowSystem : public QObject,
                       public WndHost,
                       public FrameHost,
                       public WndPainter,
                       public ChildControlFactory,
                       public ShellHost,
                       public DialogHost {
 public:
  QtWindowSystem();
  ~QtWindowSystem() override;

  // Makes this the window system, the message-box presenter and the key-state source.
  void Install();

  // A timer period as armed: divided by $TARVEX_TIMER_SCALE when set (read once), at least 1 ms.
  static UINT ScaledPeriod(UINT elapse_ms);

  // WndHost
  bool Post(CWnd* wnd, UINT msg, WPARAM wp, LPARAM lp) override;
  bool SetTimer(CWnd* wnd, UINT_PTR id, UINT elapse_ms) override;
  bool KillTimer(CWnd* wnd, UINT_PTR id) override;
  void ShowWindow(CWnd* wnd, int cmd) override;
  bool IsWindowVisible(const CWnd* wnd) const override;
  void SetWindowText(CWnd* wnd, const char* text) override;
  void DestroyWindow(CWnd* wnd) override;
  void WindowGone(CWnd* wnd) override;
  WndPainter* Painter() override { return this; }

  // FrameHost
  bool CreateMDIFrame(CMDIFrameWnd* frame, UINT resource_id) override;
  bool CreateMDIChild(CMDIFrameWnd* main, CMDIChildWnd* child, CView* view) override;
  void MDIActivate(CMDIFrameWnd* main, CMDIChildWnd* child) override;
  CMDIChildWnd* MDIGetActive(const CMDIFrameWnd* main) const override;
  void MDIArrange(CMDIFrameWnd* main, UINT command) override;
  bool CreateStatusBar(CFrameWnd* frame, CStatusBar* bar) override;
  void SetStatusPanes(CStatusBar* bar, const std::vector<CString>& texts) override;
  int Run() override;
  void Quit(int code) override;
  // Whether Run's message loop runs (nested loops of boxes included).
  bool InMessageLoop() const { return in_run_; }

  // WndPainter
  std::unique_ptr<CDC> GetDC(CWnd* wnd) override;
  void Invalidate(CWnd* wnd, BOOL erase) override;

  // ChildControlFactory
  ChildControlHost* CreateChildControl(CWnd* parent, ControlKind kind, DWORD style,
                                       const ControlRect& rect, UINT id,
                                       std::string_view text) override;

  // ShellHost
  bool NotifyIcon(DWORD message, const NOTIFYICONDATAA& data) override;
  HICON LoadIconResource(UINT id, int cx, int cy) override;
  void DestroyIcon(HICON icon) override;
  bool ListenForKnocks(const char* name, std::function<void()> on_knock) override;
  bool KnockOnRunningCopy(const char* name) override;

  // DialogHost
  void DialogBaseUnits(int* char_cx, int* char_cy) override;
  int RunModal(CDialog* dialog, const DialogTemplate& tmpl) override;
  std::unique_ptr<DlgControlHost> CreateDialogControl(CDialog* dialog, const DlgItem& item,
                                                      const DlgRect& rect) override;
  void EndModal(CDialog* dialog, int result) override;
  int RunFileDialog(const FileDialogRequest& request, CString* path) override;

  // The real window of `wnd` (null when it has none): for screenshots and tests.
  QWidget* WidgetOf(const CWnd* wnd) const;
  // The tray icon while one is added.
  QSystemTrayIcon* TrayIcon() const { return tray_; }

 protected:
  void customEvent(QEvent* event) override;

 private:
  struct TimerKey {
    CWnd* wnd;
    UINT_PTR id;
    friend bool operator<(const TimerKey& a, const TimerKey& b) {
      return a.wnd != b.wnd ? std::less<CWnd*>()(a.wnd, b.wnd) : a.id < b.id;
    }
  };
  struct FrameParts {
    QMdiArea* area = nullptr;
    CMDIChildWnd* active = nullptr;
    UINT menu_id = 0;     // the frame's own menu
    UINT shown_menu = 0;  // the menu on the bar now
    QLabel* message_pane = nullptr;
    std::vector<QLabel*> indicator_panes;
    // A hidden frame has no size to tile in yet: the tiling waits until it shows.
    bool tile_when_shown = false;
  };

  // The epoch under which `wnd` is alive now (a new one when it was unknown).
  std::uint64_t EpochOf(CWnd* wnd);
  bool Alive(CWnd* wnd, std::uint64_t epoch);
  void ArmTimer(CWnd* wnd, std::uint64_t epoch, UINT_PTR id, UINT elapse_ms);
  void StopTimer(CWnd* wnd, UINT_PTR id);
  void DropWindow(CWnd* wnd);
  bool OnUiThread() const;
  void ShowMenu(CMDIFrameWnd* frame, UINT menu_id);
  // Asks the command route for the state of the menu's items each time it opens.
  void WatchMenuState(CMDIFrameWnd* frame, QMenu* menu);
  void TileHorizontally(FrameParts& parts);
  void OnChildActivated(CMDIFrameWnd* frame, QMdiSubWindow* sub);
  CMDIChildWnd* ChildOf(QMdiSubWindow* sub) const;

  PostedEventPool event_pool_;
  mutable std::mutex epoch_lock_;
  std::unordered_map<CWnd*, std::uint64_t> epochs_;
  std::uint64_t next_epoch_ = 0;

  std::map<TimerKey, QTimer*> timers_;
  std::unordered_map<const CWnd*, QPointer<QWidget>> widgets_;
  std::unordered_map<const CWnd*, FrameParts> frames_;
  std::unordered_map<const CDialog*, QWidget*> dialogs_;
  QSystemTrayIcon* tray_ = nullptr;
  QLocalServer* knock_server_ = nullptr;
  bool in_run_ = false;
  std::optional<int> pending_quit_;
  std::function<void()> on_knock_;
};
