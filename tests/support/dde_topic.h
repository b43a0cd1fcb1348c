// A document made a DDE topic of its own: its topic name, its items on the
// current instance and, when asked, its place in the document list (where the
// DDE server looks topics up). Header only: the fuzzers use it too.
#pragma once

#include "app/doclist.h"
#include "dde/ddeitem.h"
#include "indicator/tessmarkdoc.h"
#include "platform/dde/ddeml.h"

namespace tarvex::test {

inline void MakeDdeTopic(CTessmarkDoc& doc, const char* topic, bool listed = false) {
  doc.TopicHsz = DdeCreateStringHandleA(DdeInst, topic, CP_WINANSI);
  CreateDDEItems(doc.Items);
  doc.ItemCount = DdeItemCount;
  if (listed) AddDocToList(&doc);
}

}  // namespace tarvex::test
