#include "doclist.h"

#include "../indicator/tessmarkdoc.h"

DocListNode* DocListHead = nullptr;
DocListNode* DocListTail = nullptr;

void AddDocToList(CTessmarkDoc* doc) {
  auto* node = new DocListNode{doc, nullptr};
  if (DocListTail) {
    DocListTail->Next = node;
  } else {
    DocListHead = node;
  }
  DocListTail = node;
}

void RemoveDocFromList(CTessmarkDoc* doc) {
  DocListNode* prev = nullptr;
  for (DocListNode* node = DocListHead; node; prev = node, node = node->Next) {
    if (node->Doc != doc) continue;
    (prev ? prev->Next : DocListHead) = node->Next;
    if (DocListTail == node) DocListTail = prev;
    delete node;
    return;
  }
}

CTessmarkDoc* FindDocByTopic(HSZ topic) {
  for (DocListNode* node = DocListHead; node; node = node->Next) {
    if (DdeCmpStringHandles(node->Doc->TopicHsz, topic) == 0) return node->Doc;
  }
  return nullptr;
}

CTessmarkDoc* FindDocByIndex(int index) {
  for (DocListNode* node = DocListHead; node; node = node->Next) {
    if (node->Doc->IndicatorIndex == index) return node->Doc;
  }
  return nullptr;
}

void FreeDocList() {
  while (DocListHead) {
    DocListNode* next = DocListHead->Next;
    delete DocListHead;
    DocListHead = next;
  }
  DocListTail = nullptr;
}
