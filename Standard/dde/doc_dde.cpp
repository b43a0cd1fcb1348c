// A document's side of the DDE server: finding its items by name handle,
// answering requests, and starting and stopping advise loops.
#include "indicator/tessmarkdoc.h"

namespace {

// Before "XlTable" is registered only text is served.
bool ServedFormat(UINT format) {
  return format == CF_TEXT || (XlTableFormat != 0 && format == XlTableFormat);
}

}  // namespace

CDDEItem* CTessmarkDoc::FindItem(HSZ item) {
  return FindItemIn(Items, item);
}

HDDEDATA CTessmarkDoc::OnDdeRequest(UINT format, HSZ item) {
  if (!ServedFormat(format)) return nullptr;
  CDDEItem* found = FindItem(item);
  return found ? found->Render(format) : nullptr;
}

BOOL CTessmarkDoc::OnDdeAdviseStart(UINT format, HSZ item) {
  if (!ServedFormat(format)) return FALSE;
  CDDEItem* found = FindItem(item);
  if (!found) return FALSE;
  found->AdviseActive = 1;
  // The first value goes out from the message loop, after this transaction ends.
  PostToView(WM_POST_ADVISE, reinterpret_cast<WPARAM>(found), 0);
  return TRUE;
}

BOOL CTessmarkDoc::OnDdeAdviseStop(UINT format, HSZ item) {
  if (!ServedFormat(format)) return FALSE;
  CDDEItem* found = FindItem(item);
  if (!found) return FALSE;
  found->AdviseActive = 0;
  return TRUE;
}

void CTessmarkDoc::PostItemAdvise(CDDEItem* item) {
  if (item) item->PostAdvise(TopicHsz);
}
