#include "indicator/printparser_restart.h"

#include "app/logger.h"
#include "app/tessmark_app.h"
#include "platform/core/at_rest.h"
#include "platform/sync/handle.h"
#include "platform/window/winapp.h"
#include "platform/window/wnd.h"

namespace {

constexpr UINT WM_RESTART_INDICATORS = WM_USER + 60;
constexpr UINT_PTR kWaitTimerId = 1;
// How often a restart that must wait looks again.
constexpr UINT kIndicatorRestartRecheckMs = 200;

class RestartWindow;
// The restart queued and not yet run. It closes and reopens every indicator,
// so a request made meanwhile (another indicator's refused ticket while the
// restart waits for a box) is covered by it: a second would open each twice.
RestartWindow* queued_restart = nullptr;

// A one-shot window of its own, so the queued restart depends on no document
// or view (the restart destroys them all). It goes before the restart runs;
// one still queued when the program ends is simply never delivered.
class RestartWindow : public CWnd {
 public:
  // Destroyed at program exit, after the window system that hosted it is gone.
  ~RestartWindow() override {
    if (queued_restart == this) queued_restart = nullptr;
    SetHost(nullptr);
  }
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
    const bool waited = msg == WM_TIMER && wp == kWaitTimerId;
    if (msg != WM_RESTART_INDICATORS && !waited) return CWnd::WindowProc(msg, wp, lp);
    if (!ProgramAtRest()) {
      // Delivered by the loop of a message box or dialog, or while a plug-in
      // call runs: a handler below still uses a document the restart would
      // free. Look again shortly; the timer replaces itself.
      SetTimer(kWaitTimerId, kIndicatorRestartRecheckMs);
      return 0;
    }
    if (waited) KillTimer(kWaitTimerId);
    delete this;
    RestartIndicators();
    return 0;
  }
};

}  // namespace

BOOL PostIndicatorRestart(CWnd* any_window) {
  // A document without a view still has its indicators restarted: the main
  // window's message loop carries the request as well.
  if (any_window == nullptr || any_window->GetHost() == nullptr) {
    CWinApp* app = AfxGetApp();
    any_window = app ? app->m_pMainWnd : nullptr;
  }
  if (any_window == nullptr || any_window->GetHost() == nullptr) return FALSE;
  if (queued_restart != nullptr) return TRUE;
  auto* window = new RestartWindow;
  window->SetHost(any_window->GetHost());
  if (!window->PostMessage(WM_RESTART_INDICATORS, 0, 0)) {
    delete window;
    return FALSE;
  }
  queued_restart = window;
  return TRUE;
}

void RestartIndicators() {
  LogMessage("Closing indicators...");
  CWinApp* app = AfxGetApp();
  if (app) app->CloseAllDocuments(FALSE);
  LogMessage("Indicators Closed, Sleeping 3 seconds...");
  Sleep(kIndicatorReopenDelayMs);
  LogMessage("Sleep finished, Starting Indicators...");
  if (app && app->m_pMainWnd) app->m_pMainWnd->PostMessage(WM_COMMAND, ID_OPEN_INDICATORS, 0);
}
