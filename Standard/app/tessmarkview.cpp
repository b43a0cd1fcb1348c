#include "tessmarkview.h"

#include <algorithm>
#include <iterator>

#include "../indicator/tessmarkdoc.h"
#include "../platform/window/keystate.h"

namespace {

// Commands the view takes, each to the handler that passes it to the document.
struct CommandRoute {
  UINT id;
  void (CTessmarkView::*handler)();
};

constexpr CommandRoute kCommandRoutes[] = {
    {ID_WATCH_FILE_CHANGED, &CTessmarkView::OnWatchFileChanged},
    {ID_WATCH_PATH_INVALID, &CTessmarkView::OnWatchPathInvalid},
    {ID_MODEM_STATUS_CHANGED, &CTessmarkView::OnModemStatusChanged},
    {ID_SERIAL_PORT_LOST, &CTessmarkView::OnSerialPortLost},
    {ID_CAPTURES_TOO_LONG, &CTessmarkView::OnCapturesTooLong},
    {ID_STABLE_WEIGHT_CAPTURED, &CTessmarkView::OnStableWeight},
    {ID_START_OUTPUT, &CTessmarkView::OnStartOutput},
    {ID_RESET_SOCKET, &CTessmarkView::OnResetSocket},
};

// The document's timers. A timer that fires once is killed before its call, so
// the call may arm it again.
struct TimerRoute {
  UINT_PTR id;
  bool once;
  ViewCall call;
};

constexpr TimerRoute kTimerRoutes[] = {
    {TIMER_POLL, false, ViewCall::SendPollRequest},
    {TIMER_CAPTURE_TIMEOUT, true, ViewCall::OnCaptureTimeout},
    {TIMER_ATTACH_OUTPUT, true, ViewCall::AttachSharedOutput},
    {TIMER_DAY_CHECK, false, ViewCall::OnDayCheck},
    {TIMER_TITLE_REFRESH, true, ViewCall::UpdateTitle},
    {TIMER_WATCH_RETRY, true, ViewCall::ScanWatchDirectory},
    {TIMER_PING, false, ViewCall::ResumePingThread},
    {TIMER_TIMED_CAPTURE, false, ViewCall::LogTimedWeight},
    {TIMER_RECONNECT, true, ViewCall::StartCommunications},
    {TIMER_START_OUTPUT, true, ViewCall::StartOutput},
};

constexpr int kDisplayChars = 20;
constexpr int kCountColumn = 30;
constexpr int kStatusLeftColumn = 50;
constexpr int kStatusRightColumn = 90;
// The motion status position of StatusIndex.
constexpr int kMotionStatus = 3;

bool ModifierDown() {
  return GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0;
}

}  // namespace

CTessmarkView::CTessmarkView() = default;

// Members go in reverse order: the status line, then the log window.
CTessmarkView::~CTessmarkView() = default;

CTessmarkDoc* CTessmarkView::GetDocument() const {
  return static_cast<CTessmarkDoc*>(CView::GetDocument());
}

LRESULT CTessmarkView::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      return OnCreate();
    case WM_SIZE:
      OnSize(static_cast<UINT>(wp), LOWORD(static_cast<std::uintptr_t>(lp)),
             HIWORD(static_cast<std::uintptr_t>(lp)));
      return 0;
    case WM_SETFOCUS:
      OnSetFocus();
      return 0;
    case WM_DESTROY:
      OnDestroy();
      return 0;
    case WM_TIMER:
      OnTimer(wp);
      return 0;
    case WM_HOTKEY:
      OnHotKey(wp);
      return CView::WindowProc(msg, wp, lp);
    case WM_POST_ADVISE:
      return OnPostAdvise(wp, lp);
    case WM_COMM_FRAME:
      return OnCommFrame(wp, lp);
    case WM_COMM_PRINT_FRAME:
      return OnCommPrintFrame(wp, lp);
    default:
      return CView::WindowProc(msg, wp, lp);
  }
}

BOOL CTessmarkView::OnCmdMsg(UINT id) {
  auto route = std::find_if(std::begin(kCommandRoutes), std::end(kCommandRoutes),
                            [id](const CommandRoute& r) { return r.id == id; });
  if (route == std::end(kCommandRoutes)) return CView::OnCmdMsg(id);
  (this->*route->handler)();
  return TRUE;
}

int CTessmarkView::OnCreate() {
  TEXTMETRIC tm;
  if (auto dc = GetWindowDC(this)) dc->GetTextMetrics(&tm);
  CharWidth = tm.tmAveCharWidth;
  LineHeight = tm.tmHeight + tm.tmExternalLeading + 3;

  // The log window is placed by OnSize; the status line never moves.
  LogCtrl.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                     ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                 ControlRect{}, this, kLogCtrlId);
  StatusLine.Create(
      "", WS_CHILD | WS_VISIBLE | WS_BORDER | SS_CENTER,
      ControlRect{kStatusLeftColumn * CharWidth, 0, kStatusRightColumn * CharWidth, LineHeight},
      this, kStatusLineId);
  return 0;
}

void CTessmarkView::OnSize(UINT, int cx, int cy) {
  // A frame shorter than the top line leaves the log window with no height, never a negative one.
  LogCtrl.MoveWindow(ControlRect{0, LineHeight, cx, std::max(cy, LineHeight)}, TRUE);
}

void CTessmarkView::OnSetFocus() {}

void CTessmarkView::OnDestroy() {
  CTessmarkDoc* doc = GetDocument();
  if (!doc) return;
  Perform(ViewCall::ReleaseHotKey);
  if (doc->ConnType == CTessmarkDoc::ConnTcp) {
    KillTimer(TIMER_PING);
    Perform(ViewCall::StopPingThread);
  }
}

void CTessmarkView::OnUpdate(CView*, LPARAM hint, CObject*) {
  InvalidateWindow(this, TRUE);
  if (hint != HINT_CONNECTION) return;
  CTessmarkDoc* doc = GetDocument();
  if (!doc) return;
  if (doc->Connected) {
    StatusLine.SetWindowText("Connected");
  } else {
    CString text;
    text.Format("Not Connected - %s", doc->ConnectError.c_str());
    StatusLine.SetWindowText(text);
  }
}

void CTessmarkView::OnDraw(CDC* dc) {
  CTessmarkDoc* doc = GetDocument();
  if (!doc || !dc) return;
  // Exactly 20 characters, blank-filled should the line ever be shorter.
  char line[kDisplayChars];
  std::fill(std::begin(line), std::end(line), ' ');
  const char* display = doc->DisplayLine;
  for (int i = 0; i < kDisplayChars && display[i]; ++i) line[i] = display[i];
  dc->TextOut(0, 0, line, kDisplayChars);
  if (doc->Settings.CountingOn) {
    CString count;
    count.Format("%6d", doc->PieceCount);
    dc->TextOut(kCountColumn * CharWidth, 0, count, count.GetLength());
  }
}

LRESULT CTessmarkView::OnPostAdvise(WPARAM wp, LPARAM) {
  Perform(ViewCall::PostItemAdvise, wp);
  return 1;
}

LRESULT CTessmarkView::OnCommFrame(WPARAM wp, LPARAM) {
  Perform(ViewCall::OnDataFrame, wp);
  return 1;
}

LRESULT CTessmarkView::OnCommPrintFrame(WPARAM wp, LPARAM) {
  Perform(ViewCall::CommReceivePrt, wp);
  return 1;
}

void CTessmarkView::OnHotKey(WPARAM id) {
  CTessmarkDoc* doc = GetDocument();
  if (!doc || id != static_cast<WPARAM>(doc->IndicatorIndex)) return;
  HotKeyTicks = 0;
  SetTimer(TIMER_HOT_KEY, 100);
}

void CTessmarkView::OnWatchFileChanged() {
  Perform(ViewCall::ScanWatchDirectory);
}

void CTessmarkView::OnWatchPathInvalid() {
  CTessmarkDoc* doc = GetDocument();
  if (!doc) return;
  CString text;
  text.Format("Error - Make sure file notify path is valid [%s]\r\n",
              doc->Settings.WatchFile.c_str());
  LogCtrl.AddLine(text, 0);
}

void CTessmarkView::OnModemStatusChanged() {
  Perform(ViewCall::UpdateTitle);
}

void CTessmarkView::OnSerialPortLost() {
  if (CTessmarkDoc* doc = GetDocument()) doc->LogSerialPortLost(LogCtrl);
}

void CTessmarkView::OnCapturesTooLong() {
  if (CTessmarkDoc* doc = GetDocument()) doc->LogOverlongCaptures(LogCtrl);
}

void CTessmarkView::OnStableWeight() {
  Perform(ViewCall::LogStableWeight);
}

void CTessmarkView::OnStartOutput() {
  Perform(ViewCall::StartOutput);
}

void CTessmarkView::OnResetSocket() {
  Perform(ViewCall::ResetSocket);
}

void CTessmarkView::OnTimer(UINT_PTR id) {
  if (id == TIMER_HOT_KEY) {
    OnHotKeyTick();
    return;
  }
  auto route = std::find_if(std::begin(kTimerRoutes), std::end(kTimerRoutes),
                            [id](const TimerRoute& r) { return r.id == id; });
  if (route == std::end(kTimerRoutes)) return;
  if (route->once) KillTimer(id);
  Perform(route->call);
}

// Waits for the hot-key chord to be released, then types the weight; while the
// indicator is in motion it sounds an alert every 20 ticks and gives up after 100.
void CTessmarkView::OnHotKeyTick() {
  CTessmarkDoc* doc = GetDocument();
  if (!doc) {
    KillTimer(TIMER_HOT_KEY);
    return;
  }
  if (ModifierDown()) return;
  if (doc->StatusIndex != kMotionStatus) {
    KillTimer(TIMER_HOT_KEY);
    Perform(ViewCall::TypeWedgeString);
    return;
  }
  if (HotKeyTicks % kAlertEveryTicks == 0) Perform(ViewCall::StartSpeaking);
  if (++HotKeyTicks > kMaxMotionTicks) KillTimer(TIMER_HOT_KEY);
}
