// The DDE server: the callback that answers every transaction (connects to a
// known topic of the registered service, requests, advise loops), and each
// document's side of it.
#include "app/doclist.h"
#include "app/mainfrm.h"
#include "indicator/tessmarkdoc.h"

namespace {

constexpr ULONG_PTR kExecuteReadMax = 32;

HDDEDATA Result(BOOL b) {
  return reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(b ? 1 : 0));
}

// Before "XlTable" is registered only text is served.
bool ServedFormat(UINT format) {
  return format == CF_TEXT || (XlTableFormat != 0 && format == XlTableFormat);
}

}  // namespace

HDDEDATA DdeCallback(UINT type, UINT fmt, HCONV, HSZ hsz1, HSZ hsz2, HDDEDATA data, ULONG_PTR,
                     ULONG_PTR) {
  switch (type) {
    case XTYP_CONNECT:
      // A client must name both the service and the topic.
      return Result(hsz1 && hsz2 && DdeServiceHsz &&
                    DdeCmpStringHandles(hsz2, DdeServiceHsz) == 0 &&
                    FindDocByTopic(hsz1) != nullptr);
    case XTYP_REQUEST:
    case XTYP_ADVREQ: {
      CTessmarkDoc* doc = FindDocByTopic(hsz1);
      return doc ? doc->OnDdeRequest(fmt, hsz2) : nullptr;
    }
    case XTYP_ADVSTART: {
      CTessmarkDoc* doc = FindDocByTopic(hsz1);
      return Result(doc && doc->OnDdeAdviseStart(fmt, hsz2));
    }
    case XTYP_ADVSTOP: {
      CTessmarkDoc* doc = FindDocByTopic(hsz1);
      if (doc) doc->OnDdeAdviseStop(fmt, hsz2);
      return nullptr;
    }
    case XTYP_EXECUTE: {
      // Read and not acted upon: the server takes no commands.
      BYTE command[kExecuteReadMax];
      DdeGetData(data, command, sizeof command, 0);
      return Result(TRUE);
    }
    default:
      return nullptr;
  }
}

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
