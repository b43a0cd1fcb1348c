// The document's side of frame assembly: which bytes it runs, and where a
// completed frame, a capture start and a capture time-out go.
#include "app/logger.h"
#include "app/tessmarkview.h"
#include "indicator/tessmarkdoc.h"
#include "platform/core/stage_trace.h"

void CTessmarkDoc::OnSerialBytes(const BYTE* bytes, int count) {
  AssembleFrames(bytes, count);
}

void CTessmarkDoc::AssembleFrames(const BYTE* bytes, int count) {
  Assemble(ProfileBlock, bytes, count);
}

void CTessmarkDoc::OnCaptureTimeout() {
  const int length_plus_one = TakeTimedOutCapture();
  if (length_plus_one > 0) CommReceivePrt(length_plus_one);
}

BOOL CTessmarkDoc::TakeHandedFrame(UINT msg, int handed_on) {
  int dropped = 0;
  const BOOL taken = TakeFrame(msg, handed_on, &dropped);
  if (dropped > 0) {
    CString line;
    line.Format("%d print capture%s dropped: hand-over queue full", dropped,
                dropped == 1 ? "" : "s");
    LogMessage(line);
    if (auto* view = dynamic_cast<CTessmarkView*>(GetFirstView())) {
      view->LogCtrl.AddLine(line + "\r\n", 1);
    }
  }
  if (!taken && msg == WM_COMM_PRINT_FRAME) {
    LogMessage("Print capture message without its capture ignored.");
  }
  return taken;
}

void CTessmarkDoc::LogOverlongCaptures(CRichCtrl& log) {
  const int dropped = TakeOverlongCaptures();
  if (dropped < 1) return;
  CString line;
  line.Format("%d print capture%s dropped: longer than %d bytes without an end character", dropped,
              dropped == 1 ? "" : "s", kMaxFrameLen);
  LogMessage(line);
  log.AddLine(line + "\r\n", 1);
}

BOOL CTessmarkDoc::ReportOverlongCaptures() {
  return PostToView(WM_COMMAND, ID_CAPTURES_TOO_LONG, 0);
}

void CTessmarkDoc::HandOverFrame(UINT msg, int length_plus_one) {
  if (msg == WM_COMM_FRAME) {
    stage_trace::CommitThenStamp(stage_trace::ReaderWoke, stage_trace::HandedOver,
                                 static_cast<std::uint32_t>(IndicatorIndex));
  }
  if (PostToView(msg, static_cast<WPARAM>(length_plus_one), 0)) return;
  // No message will take the frame: out of the queue again, so it neither holds
  // a slot nor stands in for a later message.
  WithdrawHandOver();
  // A capture that reaches no view is never parsed, so nothing would mark the
  // document idle again: the weight requests and frames would stop for good.
  if (msg == WM_COMM_PRINT_FRAME) CaptureIdle = 1;
}

void CTessmarkDoc::ArmCaptureTimeout(UINT period_ms) {
  SetViewTimer(TIMER_CAPTURE_TIMEOUT, period_ms);
}
