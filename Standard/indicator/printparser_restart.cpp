#include "indicator/printparser_restart.h"

#include "app/logger.h"
#include "platform/sync/handle.h"
#include "platform/window/winapp.h"
#include "platform/window/wnd.h"

namespace {

// The command the main frame routes to the application's OpenIndicatorWindows.
constexpr UINT ID_OPEN_INDICATORS = 11000;
constexpr UINT WM_RESTART_INDICATORS = WM_USER + 60;

// A window of its own, alive for the whole run, so the queued restart never
// depends on a document or view that the restart itself destroys.
class RestartWindow : public CWnd {
 public:
  // Destroyed at program exit, after the window system that hosted it is gone.
  ~RestartWindow() override { SetHost(nullptr); }
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
    if (msg != WM_RESTART_INDICATORS) return CWnd::WindowProc(msg, wp, lp);
    RestartIndicators();
    return 0;
  }
};

RestartWindow& Restarter() {
  static RestartWindow window;
  return window;
}

}  // namespace

BOOL PostIndicatorRestart(CWnd* any_window) {
  if (any_window == nullptr || any_window->GetHost() == nullptr) return FALSE;
  RestartWindow& window = Restarter();
  window.SetHost(any_window->GetHost());
  return window.PostMessage(WM_RESTART_INDICATORS, 0, 0);
}

void RestartIndicators() {
  LogMessage("Closing indicators...");
  CWinApp* app = AfxGetApp();
  if (app) app->CloseAllDocuments(FALSE);
  LogMessage("Indicators Closed, Sleeping 3 seconds...");
  Sleep(3000);
  LogMessage("Sleep finished, Starting Indicators...");
  if (app && app->m_pMainWnd) app->m_pMainWnd->PostMessage(WM_COMMAND, ID_OPEN_INDICATORS, 0);
}
