// The view's calls into its document and the speech queue, in one place.
#include "../indicator/tessmarkdoc.h"
#include "speech.h"
#include "tessmarkview.h"

void CTessmarkView::Perform(ViewCall call, WPARAM arg) {
  if (call == ViewCall::StartSpeaking) {
    StartSpeaking();
    return;
  }
  // What arrives for a window whose document has gone is dropped.
  CTessmarkDoc* doc = GetDocument();
  if (!doc) return;
  switch (call) {
    case ViewCall::PostItemAdvise:
      doc->PostItemAdvise(reinterpret_cast<CDDEItem*>(arg));
      break;
    case ViewCall::OnDataFrame:
      doc->OnDataFrame(static_cast<UINT>(arg));
      break;
    case ViewCall::CommReceivePrt:
      doc->CommReceivePrt(static_cast<int>(arg));
      break;
    case ViewCall::ScanWatchDirectory:
      doc->ScanWatchDirectory();
      break;
    case ViewCall::UpdateTitle:
      doc->UpdateTitle();
      break;
    case ViewCall::LogStableWeight:
      doc->LogStableWeight(LogCtrl);
      break;
    case ViewCall::StartOutput:
      doc->StartOutput();
      break;
    case ViewCall::ResetSocket:
      doc->ResetSocket();
      break;
    case ViewCall::SendPollRequest:
      doc->SendPollRequest();
      break;
    case ViewCall::OnCaptureTimeout:
      doc->OnCaptureTimeout();
      break;
    case ViewCall::AttachSharedOutput:
      doc->AttachSharedOutput();
      break;
    case ViewCall::OnDayCheck:
      doc->OnDayCheck();
      break;
    case ViewCall::ResumePingThread:
      doc->ResumePingThread();
      break;
    case ViewCall::LogTimedWeight:
      doc->LogTimedWeight(LogCtrl);
      break;
    case ViewCall::StartCommunications:
      doc->StartCommunications();
      break;
    case ViewCall::TypeWedgeString:
      doc->TypeWedgeString();
      break;
    case ViewCall::ReleaseHotKey:
      doc->ReleaseHotKey();
      break;
    case ViewCall::StopPingThread:
      doc->StopPingThread();
      break;
    case ViewCall::StartSpeaking:
      break;
  }
}
