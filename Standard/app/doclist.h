// The list of open indicator documents: the DDE server's topic table and the
// look-up of another indicator's output binding. A document joins it when it
// starts and leaves it when it closes. User-interface thread only.
#pragma once

#include "../platform/dde/ddeml.h"

class CTessmarkDoc;

struct DocListNode {
  CTessmarkDoc* Doc;
  DocListNode* Next;
};

// First and last node; both null while the list is empty. The list owns its
// nodes, not the documents.
extern DocListNode* DocListHead;
extern DocListNode* DocListTail;

// Appends the document at the tail.
void AddDocToList(CTessmarkDoc* doc);
// Unlinks and frees the document's node; nothing when it has none.
void RemoveDocFromList(CTessmarkDoc* doc);
// The first document in list order whose topic handle names the same text
// (without regard to case); null when none.
CTessmarkDoc* FindDocByTopic(HSZ topic);
// The first document in list order with this indicator index; null when none.
CTessmarkDoc* FindDocByIndex(int index);
// Frees every node (the documents stay).
void FreeDocList();
