// The document's side of frame assembly: which bytes it runs, and where a
// completed frame, a capture start and a capture time-out go.
#include "indicator/tessmarkdoc.h"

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

void CTessmarkDoc::HandOverFrame(UINT msg, int length_plus_one) {
  // A capture that reaches no view is never parsed, so nothing would mark the
  // document idle again: the weight requests and frames would stop for good.
  if (!PostToView(msg, static_cast<WPARAM>(length_plus_one), 0) && msg == WM_COMM_PRINT_FRAME) {
    CaptureIdle = 1;
  }
}

void CTessmarkDoc::ArmCaptureTimeout(UINT period_ms) {
  SetViewTimer(TIMER_CAPTURE_TIMEOUT, period_ms);
}
